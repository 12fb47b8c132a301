#include "one_time_code.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>

#include "test_http_client.h"

namespace {
QByteArray base32(const QString& text) {
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar c : text.toUpper()) {
        int value = -1;
        if (c >= u'A' && c <= u'Z') value = c.unicode() - u'A';
        if (c >= u'2' && c <= u'7') value = c.unicode() - u'2' + 26;
        if (value < 0) continue;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xff));
        }
    }
    return out;
}
}  // namespace

QString OneTimeCode::at(const QString& base32Key, qint64 atMs) {
    quint64 step = quint64(atMs / 30000);
    QByteArray counter(8, '\0');
    for (int i = 7; i >= 0; --i, step >>= 8) counter[i] = char(step & 0xff);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(counter, base32(base32Key), QCryptographicHash::Sha1);
    const int offset = mac.back() & 0x0f;
    const quint32 binary =
        (quint32(mac[offset] & 0x7f) << 24) | (quint32(quint8(mac[offset + 1])) << 16) |
        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    return QStringLiteral("%1").arg(binary % 1000000, 6, 10, QChar(u'0'));
}

qint64 OneTimeCode::serverNow(const QUrl& fleetsimBase) {
    TestHttpClient control(fleetsimBase);
    const auto state = control.get(QStringLiteral("/fleetsim/state")).json();
    const QString now = QString::fromStdString(state.value("now", std::string()));
    const QDateTime time = QDateTime::fromString(now, Qt::ISODateWithMs);
    return time.isValid() ? time.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}
