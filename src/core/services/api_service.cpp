#include "core/services/api_service.h"

#include <qcoro/qcorosignal.h>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/services/keep_alive_client.h"
#include "core/services/request_cancel.h"
#include "core/services/request_deadlines.h"
#include "core/services/request_slots.h"
#include "core/services/session_watch.h"
#include "core/services/storage_service.h"
#include "records/utils/json_readers.h"

namespace {

QByteArray queryComponent(const QString& text) {
    QByteArray encoded = QUrl::toPercentEncoding(text);
    encoded.replace("%20", "+");
    return encoded;
}

QString jsonScalarText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QString();
    return QString::fromStdString(value.dump());
}

QByteArray bodyBytes(const nlohmann::ordered_json& body, const QByteArray& contentType) {
    if (body.is_null()) return {};
    if (body.is_string()) return QByteArray::fromStdString(body.get<std::string>());
    if (body.is_object() && contentType.startsWith(ApiService::kFormContentType)) {
        return ApiService::formEncode(body);
    }
    return QByteArray::fromStdString(
        body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

// The session's cookie travels only in the "Cookie" header the request steps set: a jar that
// never stores and never adds, so a reply's Set-Cookie (the previous session's) is never sent
// back on its own.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

ApiResponse failure(const QString& text) {
    ApiResponse response;
    response.statusText = text;
    return response;
}

ApiResponse cancelledFailure() {
    return failure(QStringLiteral("Cancelled"));
}

ApiResponse timeoutFailure(std::chrono::milliseconds limit) {
    ApiResponse response =
        failure(QStringLiteral("Connection timed out after %1 s").arg(limit.count() / 1000.0));
    response.timedOut = true;
    return response;
}

}  // namespace

ApiService::ApiService(ServiceContainer& container, std::shared_ptr<Scheduler> scheduler,
                       std::optional<QString> baseUrl)
    : container_(container),
      scheduler_(std::move(scheduler)),
      baseUrl_(std::move(baseUrl)),
      deadlines_(std::make_unique<RequestDeadlines>(*scheduler_)),
      slots_(std::make_unique<TurnQueue>(kRequestsAtOnce)) {}

ApiService::~ApiService() = default;

void ApiService::onInit() {
    network_ = std::make_unique<QNetworkAccessManager>();
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    network_->setCookieJar(new NoCookieJar(network_.get()));
    addRequestStep([this](QNetworkRequest& request) { return cookieStep(request); });
}

void ApiService::watchSession(const ApiResponse& response, const QString& path,
                              const QByteArray& cookieSent) {
    if (response.hasStatus(401) && container_.isRegistered<SessionWatch>())
        container_.find<SessionWatch>()->refused(path, cookieSent);
}

QCoro::Task<void> ApiService::cookieStep(QNetworkRequest& request) {
    auto storage = container_.find<StorageService>();
    const auto cookie = co_await storage->read(QStringLiteral("Cookie"));
    if (cookie) request.setRawHeader("Cookie", cookie->toUtf8());
    request.setRawHeader("Accept", "application/json");
}

void ApiService::addRequestStep(RequestStep step, QString name) {
    if (!name.isEmpty()) {
        for (auto& existing : steps_) {
            if (existing.name == name) {
                existing.run = std::move(step);
                return;
            }
        }
    }
    steps_.push_back({std::move(name), std::move(step)});
}

bool ApiService::removeRequestStep(const QString& name) {
    const auto before = steps_.size();
    std::erase_if(steps_, [&](const Step& s) { return !name.isEmpty() && s.name == name; });
    return steps_.size() != before;
}

QUrl ApiService::urlFor(const QString& path, const std::optional<Query>& query) const {
    QUrl url(baseUrl_.value_or(QString()) + path, QUrl::TolerantMode);
    if (url.isValid() && query) {
        QByteArray text;
        for (const auto& [key, value] : *query) {
            if (!text.isEmpty()) text += '&';
            text += queryComponent(key) + '=' + queryComponent(value);
        }
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return url;
}

QByteArray ApiService::formEncode(const nlohmann::ordered_json& map) {
    QByteArray out;
    if (!map.is_object()) return out;
    for (const auto& [key, value] : map.items()) {
        if (!out.isEmpty()) out += '&';
        out += queryComponent(QString::fromStdString(key));
        out += '=';
        out += queryComponent(jsonScalarText(value));
    }
    return out;
}

QCoro::Task<ApiResponse> ApiService::get(QString path, std::optional<Query> query,
                                         Headers headers) {
    return send(std::move(path), "GET", std::move(query), nullptr, std::move(headers),
                std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::getBytes(QString path, std::optional<Query> query,
                                              std::shared_ptr<RequestCancel> cancel) {
    return send(std::move(path), "GET", std::move(query), nullptr, {}, std::nullopt,
                BodyForm::Bytes, std::move(cancel));
}

QCoro::Task<ApiResponse> ApiService::getBulk(QString path, std::shared_ptr<RequestCancel> cancel) {
    return send(std::move(path), "GET", std::nullopt, nullptr, {}, std::nullopt, BodyForm::Bulk,
                std::move(cancel));
}

QCoro::Task<ApiResponse> ApiService::post(QString path, nlohmann::ordered_json body,
                                          Headers headers, std::optional<QByteArray> contentType) {
    return send(std::move(path), "POST", std::nullopt, std::move(body), std::move(headers),
                std::move(contentType));
}

QCoro::Task<ApiResponse> ApiService::put(QString path, nlohmann::ordered_json body) {
    return send(std::move(path), "PUT", std::nullopt, std::move(body), {}, std::nullopt);
}

QCoro::Task<ApiResponse> ApiService::request(QString path, QByteArray method,
                                             nlohmann::ordered_json body,
                                             std::shared_ptr<RequestCancel> cancel) {
    return send(std::move(path), std::move(method), std::nullopt, std::move(body), {}, std::nullopt,
                BodyForm::Decoded, std::move(cancel));
}

QCoro::Task<ApiResponse> ApiService::send(QString path, QByteArray method,
                                          std::optional<Query> query, nlohmann::ordered_json body,
                                          Headers headers, std::optional<QByteArray> contentType,
                                          BodyForm form, std::shared_ptr<RequestCancel> cancel) {
    // The service stays alive until its replies are in, whoever drops it meanwhile.
    auto self = shared_from_this();
    if (!network_) onInit();

    const QUrl url = urlFor(path, query);
    if (!url.isValid()) co_return failure(QStringLiteral("Malformed URL: ") + url.errorString());

    QNetworkRequest request(url);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(0);  // the time limit below goes through the scheduler
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Say who asks, and in which language its user reads the server's texts.
    request.setRawHeader("User-Agent", QByteArrayLiteral("Velmo/" VELMO_VERSION));
    request.setRawHeader("Accept-Language", "es");
    const QByteArray type = contentType.value_or(QByteArray(kJsonContentType));
    request.setHeader(QNetworkRequest::ContentTypeHeader, type);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    const QByteArray effectiveType =
        request.header(QNetworkRequest::ContentTypeHeader).toByteArray();

    const auto steps = steps_;  // a step added meanwhile applies from the next request
    for (const auto& step : steps) co_await step.run(request);
    if (cancel && cancel->cancelled()) co_return cancelledFailure();
    const QByteArray cookieSent = request.rawHeader("Cookie");

    // The kept-alive connections, for bulk requests to a server they can reach.
    if (form == BodyForm::Bulk && !keepAliveChecked_) {
        keepAliveChecked_ = true;
        if (KeepAliveClient::serves(url)) keepAlive_ = std::make_unique<KeepAliveClient>(url);
    }

    // The limit runs from here, also while the request waits for a slot.
    bool timedOut = false;
    bool cancelled = false;
    QPointer<QNetworkReply> current;
    std::shared_ptr<KeepAliveClient::Exchange> exchange;
    TurnQueue::Turn turn(*slots_);
    // Ends the request wherever it is: waiting for a slot, on a kept connection or on the wire.
    const auto stop = [this, &current, &exchange, &turn](const QString& why) {
        if (exchange)
            keepAlive_->abort(exchange, why);
        else if (current)
            current->abort();
        else
            turn.cancel();
    };
    auto limit = deadlines_->watch(timeLimit_, [&timedOut, &stop] {
        timedOut = true;
        stop(QStringLiteral("Connection timed out"));
    });
    RequestCancel::Watch callOff;
    if (cancel) {
        callOff = cancel->watch([&cancelled, &stop] {
            cancelled = true;
            stop(QStringLiteral("Cancelled"));
        });
    }
    if (!co_await turn.acquire())
        co_return cancelled ? cancelledFailure() : timeoutFailure(timeLimit_);

    if (form == BodyForm::Bulk && keepAlive_) {
        QList<QPair<QByteArray, QByteArray>> fields;
        for (const QByteArray& name : request.rawHeaderList())
            fields.append({name, request.rawHeader(name)});
        exchange = keepAlive_->get(url, fields);
        exchange->touched = [&limit] { limit.touch(); };
        co_await KeepAliveClient::finished(exchange);
        const auto answered = std::exchange(exchange, nullptr);
        if (cancelled) co_return cancelledFailure();
        if (timedOut) co_return timeoutFailure(timeLimit_);
        if (!answered->unsupported) {
            if (!answered->response.statusCode) co_return failure(answered->response.statusText);
            watchSession(answered->response, path, cookieSent);
            co_return std::move(answered->response);
        }
        // Not readable that way: the network stack asks again, within the same limit.
    }

    // Replies are deleted later: this coroutine resumes inside the reply's own signals.
    struct LaterDeleter {
        void operator()(QNetworkReply* r) const { r->deleteLater(); }
    };
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        network_->sendCustomRequest(request, method, bodyBytes(body, effectiveType)));
    current = reply.get();
    // Any sign of life (headers, data either way) restarts the limit.
    const auto touch = [&limit] { limit.touch(); };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), touch);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), touch);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(), touch);
    // What a refused TLS handshake reported, for the failure's text (the errors are not
    // ignored: the request fails).
    QList<QSslError> tlsErrors;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&tlsErrors](const QList<QSslError>& errors) { tlsErrors = errors; });

    if (!reply->isFinished()) co_await qCoro(reply.get(), &QNetworkReply::finished);
    limit.reset();
    turn.release();
    QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);

    if (cancelled) co_return cancelledFailure();
    if (timedOut) co_return timeoutFailure(timeLimit_);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the transport's (connection, TLS, time-out, redirect loop, proxy);
    // the others describe an HTTP reply, which is returned as it is.
    const auto error = reply->error();
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200)) {
        ApiResponse failed = failure(reply->errorString());
        failed.networkError = error;
        failed.tlsErrors = tlsErrors;
        co_return failed;
    }

    ApiResponse response;
    response.statusCode = status.toInt();
    response.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        // The network stack joins repeated Set-Cookie headers with a line break.
        QString text = QString::fromLatin1(value);
        if (key == QLatin1String("set-cookie")) text.replace(u'\n', u',');
        auto it = response.headers.find(key);
        if (it == response.headers.end())
            response.headers.insert(key, text);
        else
            *it += u',' + text;
    }
    watchSession(response, path, cookieSent);
    const QByteArray bytes = reply->readAll();
    if (form != BodyForm::Decoded) {
        response.bodyBytes = bytes;
        co_return response;
    }
    response.bodyText = QString::fromUtf8(bytes);
    const bool json = response.hasJsonContentType();
    response.body = response.bodyText.toStdString();
    if (json) {
        // The strict parser refuses what could hurt (nesting too deep, invalid UTF-8); such a
        // body stays text like any other unreadable JSON.
        try {
            response.body = json_read::parseText(bytes);
        } catch (const AppException&) {
        }
    }
    co_return response;
}
