#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QUrl>
#include <QUrlQuery>
#include <memory>
#include <nlohmann/json.hpp>

// Blocking HTTP requests for integration tests: each call waits for the reply (on real
// I/O) and returns status, headers and body. Cookies are never handled automatically: the
// test sets the Cookie header it means to send.
class TestHttpClient {
public:
    struct Reply {
        int status = 0;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QString error;

        // The value of a header (case-insensitive), several joined by ",".
        QByteArray header(const QByteArray& name) const;
        nlohmann::ordered_json json() const;
    };

    explicit TestHttpClient(QUrl baseUrl);

    void setCookie(const QByteArray& cookie) { m_cookie = cookie; }
    QByteArray cookie() const { return m_cookie; }

    // POST /api/session with the form body; on 200 keeps the whole Set-Cookie value, as
    // the client does, and sends it from then on.
    Reply signIn(const QString& email, const QString& password);

    Reply get(const QString& path, const QUrlQuery& query = {});
    Reply send(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const QByteArray& contentType = "application/json; charset=utf-8");
    Reply sendJson(const QByteArray& method, const QString& path,
                   const nlohmann::ordered_json& body);

private:
    Reply wait(class QNetworkReply* reply);

    QUrl m_baseUrl;
    QByteArray m_cookie;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};
