#include "test_http_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>

QByteArray TestHttpClient::Reply::header(const QByteArray& name) const {
    QByteArray value;
    for (const auto& [key, text] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            value += (value.isEmpty() ? "" : ",") + text;
        }
    }
    return value;
}

nlohmann::ordered_json TestHttpClient::Reply::json() const {
    return nlohmann::ordered_json::parse(body.toStdString(), nullptr, false);
}

TestHttpClient::TestHttpClient(QUrl baseUrl)
    : m_baseUrl(std::move(baseUrl)), m_manager(std::make_unique<QNetworkAccessManager>()) {}

TestHttpClient::Reply TestHttpClient::signIn(const QString& email, const QString& password) {
    const QByteArray form = "email=" + QUrl::toPercentEncoding(email) +
                            "&password=" + QUrl::toPercentEncoding(password);
    const QByteArray previous = m_cookie;
    m_cookie.clear();
    Reply reply =
        send("POST", QStringLiteral("/api/session"), form, "application/x-www-form-urlencoded");
    m_cookie = reply.status == 200 ? reply.header("set-cookie") : previous;
    return reply;
}

TestHttpClient::Reply TestHttpClient::get(const QString& path, const QUrlQuery& query) {
    QUrl url(m_baseUrl.toString() + path);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    if (!m_cookie.isEmpty()) {
        request.setRawHeader("Cookie", m_cookie);
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return wait(m_manager->get(request));
}

TestHttpClient::Reply TestHttpClient::send(const QByteArray& method, const QString& path,
                                           const QByteArray& body, const QByteArray& contentType) {
    QNetworkRequest request(QUrl(m_baseUrl.toString() + path));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!m_cookie.isEmpty()) {
        request.setRawHeader("Cookie", m_cookie);
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    return wait(m_manager->sendCustomRequest(request, method, body));
}

TestHttpClient::Reply TestHttpClient::sendJson(const QByteArray& method, const QString& path,
                                               const nlohmann::ordered_json& body) {
    return send(method, path, QByteArray::fromStdString(body.dump()));
}

TestHttpClient::Reply TestHttpClient::wait(QNetworkReply* reply) {
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished()) {
        finished.wait(30000);
    }
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    if (reply->error() != QNetworkReply::NoError && result.status == 0) {
        result.error = reply->errorString();
    }
    reply->deleteLater();
    return result;
}
