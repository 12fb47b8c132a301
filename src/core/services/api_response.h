#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QSslError>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// A reply as the repositories see it. When the exchange failed (unreachable server, time-out,
// TLS, malformed URL) there is no status code, no header and no body, and statusText holds the
// error's text.
struct ApiResponse {
    std::optional<int> statusCode;
    QMap<QString, QString> headers;  // lower-case names; repeated headers joined with ","
    QString bodyText;
    // The body decoded as JSON when the content type says "application/json" and it parses;
    // otherwise the body text as a JSON string.
    nlohmann::ordered_json body;
    // A reply asked for as bytes (ApiService::getBytes) keeps its body here, and bodyText and
    // body stay empty: large replies are read once, by the caller's own reader.
    QByteArray bodyBytes;
    QString statusText;
    // Why an exchange without a reply failed: the network stack's error, what a TLS handshake
    // reported, and whether the time limit ended it (ConnectionFailure words them).
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QList<QSslError> tlsErrors;
    bool timedOut = false;

    bool hasStatus(int code) const { return statusCode && *statusCode == code; }
    QString header(const QString& lowerCaseName) const { return headers.value(lowerCaseName); }
    // Whether the content type says the body is JSON.
    bool hasJsonContentType() const {
        return header(QStringLiteral("content-type"))
            .contains(QLatin1String("application/json"), Qt::CaseInsensitive);
    }
};
