#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A tile URL template: "{z}", "{x}", "{y}" are the tile's zoom, column and row, "{s}" one of
// the subdomains chosen per tile, "{r}" the empty text (no high-density tiles), and any other
// word in braces the option of that name ("{style}", "{access_token}"). A placeholder without
// an option is left as it stands.
class TileUrlTemplate {
public:
    TileUrlTemplate() = default;
    TileUrlTemplate(QString pattern, QVariantMap options,
                    QStringList subdomains = {QStringLiteral("a"), QStringLiteral("b"),
                                              QStringLiteral("c")});

    QString url(int z, int x, int y) const;
    bool isEmpty() const { return pattern_.isEmpty(); }
    const QString& pattern() const { return pattern_; }

    // The URL with the value of every secret query parameter (access_token, token, key)
    // replaced by "REDACTED": the only form in which a tile URL may reach a log.
    static QString redacted(const QString& url);

private:
    QString pattern_;
    QHash<QString, QString> options_;
    QStringList subdomains_;
};
