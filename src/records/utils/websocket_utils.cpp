#include "records/utils/websocket_utils.h"

namespace {
void replaceFirst(QString& text, QLatin1String from, QLatin1String to) {
    const qsizetype at = text.indexOf(from);
    if (at >= 0) text.replace(at, from.size(), to);
}
}  // namespace

QString toWebSocketUrl(const QString& baseUrl) {
    QString url = baseUrl;
    replaceFirst(url, QLatin1String("https://"), QLatin1String("wss://"));
    replaceFirst(url, QLatin1String("http://"), QLatin1String("ws://"));
    while (url.endsWith(QLatin1Char('/'))) url.chop(1);
    return url + QStringLiteral("/api/socket");
}
