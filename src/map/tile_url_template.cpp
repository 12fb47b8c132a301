/*
 * Expands a tile URL pattern in one left-to-right scan, copying plain text and swapping braced
 * names for their values. Inserted values are not scanned again, so braces inside an option stay
 * literal. A separate static function masks secret query values in a finished URL.
 */
#include "map/tile_url_template.h"

#include <QRegularExpression>

TileUrlTemplate::TileUrlTemplate(QString pattern, QVariantMap options, QStringList subdomains)
    : pattern_(std::move(pattern)), subdomains_(std::move(subdomains)) {
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        options_.insert(it.key(), it.value().toString());
}

QString TileUrlTemplate::url(int z, int x, int y) const {
    QString out;
    out.reserve(pattern_.size() + 32);
    qsizetype i = 0;
    const qsizetype n = pattern_.size();
    while (i < n) {
        const QChar ch = pattern_.at(i);
        if (ch != u'{') {
            out.append(ch);
            ++i;
            continue;
        }
        const qsizetype close = pattern_.indexOf(u'}', i + 1);
        // Without a closing brace the rest of the pattern is plain text.
        if (close < 0) {
            out.append(QStringView(pattern_).mid(i));
            break;
        }
        const QStringView name = QStringView(pattern_).mid(i + 1, close - i - 1);
        if (name == u"z") {
            out.append(QString::number(z));
        } else if (name == u"x") {
            out.append(QString::number(x));
        } else if (name == u"y") {
            out.append(QString::number(y));
        } else if (name == u"s") {
            // The choice depends on the tile alone, so its URL is the same every time: x = 5, y =
            // 3 with three subdomains gives 8 % 3 = 2, the third.
            if (!subdomains_.isEmpty())
                out.append(subdomains_.at(std::abs(x + y) % subdomains_.size()));
        } else if (name == u"r") {
            // no high-density tiles
        } else {
            const auto it = options_.constFind(name.toString());
            if (it != options_.cend())
                out.append(*it);
            else
                out.append(QStringView(pattern_).mid(i, close - i + 1));
        }
        i = close + 1;
    }
    return out;
}

QString TileUrlTemplate::redacted(const QString& url) {
    // Group 1 keeps the separator and the name, and the value ends at & or #: "?key=abc&v=2"
    // becomes "?key=REDACTED&v=2".
    static const QRegularExpression secret(
        QStringLiteral("([?&](?:access_token|token|key|apikey)=)[^&#]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = url;
    out.replace(secret, QStringLiteral("\\1REDACTED"));
    return out;
}
