#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The one-time code of a two-factor key (RFC 6238: HMAC-SHA1, 30-second steps, six digits),
// as an authenticator app shows it: the tests type it where a user would.
class OneTimeCode {
public:
    // `base32Key` as the server's configuration holds it; `atMs` the server's time.
    static QString at(const QString& base32Key, qint64 atMs);
    // The server's time (fleetsim's clock, which tests may have moved), from /fleetsim/state.
    static qint64 serverNow(const class QUrl& fleetsimBase);
};
