#pragma once

#include <QList>
#include <QNetworkReply>
#include <QSslError>
#include <QString>

// Why a request got no reply at all, in Spanish, as the server screen and the sign-in say it:
// a refused connection, an unknown host, no answer within the time limit, each TLS refusal, a
// connection closed without a reply, no network, a proxy. The network stack's own words are
// for the console.
class ConnectionFailure {
public:
    // `error` the network stack's, `tlsErrors` what the TLS handshake reported, `host` the
    // server's name, `timedOut` whether the time limit (of `limitSeconds`) ended the request.
    static QString text(QNetworkReply::NetworkError error, const QList<QSslError>& tlsErrors,
                        const QString& host, bool timedOut, int limitSeconds);
    // The Spanish reason of a TLS failure, from the errors the handshake reported.
    static QString tlsText(const QList<QSslError>& errors, const QString& host);
};
