#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The configuration map read once at start-up from an environment file ".env": the user's own
// ($XDG_CONFIG_HOME/velmo/.env) when it exists, else the one among the application's assets.
// Afterwards it changes only when the user names another server (`setValue`, written to the
// user's file first).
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

    // Start-up's reading: like loadFirst, but a missing, empty or unreadable file gives an
    // empty map instead of an error, so that the program can ask for the server itself.
    // `consoleLine` receives the English line for the console (empty when a file was read);
    // an unreadable file also leaves its reason, in Spanish, in `problem()`.
    static AppConfig loadForStartup(const QStringList& paths, QString* consoleLine = nullptr);

    // The user's own file: $XDG_CONFIG_HOME/velmo/.env.
    static QString userFilePath();

    // Where the environment file is looked for, the winning place first: the user's
    // configuration directory, then the assets directory.
    static QStringList searchPaths();

    // The assets directory: <dir of the executable>/assets (a build tree or a private
    // install), else <dir of the executable>/../share/velmo/assets (a system install).
    static QString assetsDirectory();

    std::optional<QString> value(const QString& key) const;
    QString value(const QString& key, const QString& fallback) const;
    void setValue(const QString& key, const QString& value) { values_.insert(key, value); }
    bool isEmpty() const { return values_.isEmpty(); }
    // The file the map was read from; empty when none was.
    QString sourcePath() const { return sourcePath_; }
    // Why the file found could not be used, in Spanish; empty when nothing went wrong.
    QString problem() const { return problem_; }
    int size() const { return static_cast<int>(values_.size()); }

private:
    QHash<QString, QString> values_;
    QString sourcePath_;
    QString problem_;
};
