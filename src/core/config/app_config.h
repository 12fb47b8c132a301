#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The configuration map read once at start-up from an environment file ".env": the user's own
// ($XDG_CONFIG_HOME/velmo/.env) when it exists, else the one among the application's assets.
// Read-only afterwards.
//
// Grammar: one KEY=VALUE per line; blank lines and lines starting with # are skipped; an
// optional "export " prefix; the value may be wrapped in single or double quotes (double
// quotes understand \n, \" and \\); an unquoted value ends at " #" (an inline comment) and is
// trimmed.
class AppConfig {
public:
    AppConfig() = default;
    explicit AppConfig(QHash<QString, QString> values) : values_(std::move(values)) {}

    // Parses the text of an environment file. Lines that are not KEY=VALUE are skipped; their
    // numbers are reported through `ignoredLines` when given.
    static AppConfig parse(const QString& text, QList<int>* ignoredLines = nullptr);

    // Reads the file. Throws AppException when it is missing, unreadable or holds no entry.
    static AppConfig load(const QString& path);

    // Loads the first of `paths` that exists. Throws AppException naming every path when none
    // exists, or the error of the file found.
    static AppConfig loadFirst(const QStringList& paths);

    // Where the environment file is looked for, the winning place first: the user's
    // configuration directory, then the assets directory.
    static QStringList searchPaths();

    // The assets directory: <dir of the executable>/assets (a build tree or a private
    // install), else <dir of the executable>/../share/velmo/assets (a system install).
    static QString assetsDirectory();

    std::optional<QString> value(const QString& key) const;
    QString value(const QString& key, const QString& fallback) const;
    bool isEmpty() const { return values_.isEmpty(); }
    int size() const { return static_cast<int>(values_.size()); }

private:
    QHash<QString, QString> values_;
};
