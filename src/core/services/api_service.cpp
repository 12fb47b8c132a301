#include "core/services/api_service.h"

#include <qcoro/qcorosignal.h>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <algorithm>
#include <utility>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/services/request_cancel.h"
#include "core/services/request_deadlines.h"
#include "core/services/request_slots.h"
#include "core/services/session_watch.h"
#include "core/services/storage_service.h"
#include "records/utils/json_readers.h"

namespace {

// A literal plus is already "%2B" when the spaces become "+", so the two stay distinct: "a b+c"
// gives "a+b%2Bc".
QByteArray queryComponent(const QString& text) {
    QByteArray encoded = QUrl::toPercentEncoding(text);
    encoded.replace("%20", "+");
    return encoded;
}

// Strings come out without JSON quotes and null as empty text; other values use their JSON form,
// so 12 gives "12" and true gives "true".
QString jsonScalarText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QString();
    return QString::fromStdString(value.dump());
}

// Null means no body, and a string is sent as it stands, without quotes. An object becomes form
// text only under the form content type, matched by prefix so that a charset suffix is accepted;
// the rest is sent as JSON.
QByteArray bodyBytes(const nlohmann::ordered_json& body, const QByteArray& contentType) {
    if (body.is_null()) return {};
    if (body.is_string()) return QByteArray::fromStdString(body.get<std::string>());
    if (body.is_object() && contentType.startsWith(ApiService::kFormContentType)) {
        return ApiService::formEncode(body);
    }
    // Invalid UTF-8 is replaced here, since nlohmann's default handler would throw out of send.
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

// With statusCode left empty, hasStatus is false for every code, which is how callers tell this
// from an HTTP error.
ApiResponse failure(const QString& text) {
    ApiResponse response;
    response.statusText = text;
    return response;
}

ApiResponse cancelledFailure() {
    return failure(QStringLiteral("Cancelled"));
}

// A body announced up to this size gets its room at once (larger ones grow as they come).
constexpr qulonglong kReserveUpTo = 64 * 1024 * 1024;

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

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
ApiService::~ApiService() = default;

void ApiService::onInit() {
    network_ = std::make_unique<QNetworkAccessManager>();
    // A redirect is followed only to the same scheme, host and port, so that the cookie and a
    // form body never leave the server; any other ends the request (see send).
    network_->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    network_->setCookieJar(new NoCookieJar(network_.get()));
    addRequestStep([this](QNetworkRequest& request) { return cookieStep(request); });
}

void ApiService::watchSession(const ApiResponse& response, const QString& path,
                              const QByteArray& cookieSent) {
    if (response.hasStatus(401) && container_.isRegistered<SessionWatch>())
        container_.find<SessionWatch>()->refused(path, cookieSent);
}

// The cookie is read again for every request, so a changed one applies from the next. The
// reference stays valid across the wait because send awaits this step while its frame holds the
// request.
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

// An unnamed step cannot be removed, as an empty name matches nothing and returns false.
bool ApiService::removeRequestStep(const QString& name) {
    const auto before = steps_.size();
    std::erase_if(steps_, [&](const Step& s) { return !name.isEmpty() && s.name == name; });
    return steps_.size() != before;
}

// An invalid URL is returned as it is, so that send can report its error text. The pairs (a, "1
// 2") and (b, "x&y") give the query "a=1+2&b=x%26y".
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

// Pairs keep the object's insertion order: {"a":1,"b":null} gives "a=1&b=". Anything but an object
// gives empty bytes.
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
    return send(std::move(path), "GET", std::move(query), nullptr, std::move(headers), std::nullopt,
                Options{});
}

QCoro::Task<ApiResponse> ApiService::getBytes(QString path, std::optional<Query> query,
                                              std::shared_ptr<RequestCancel> cancel,
                                              std::optional<std::chrono::milliseconds> timeLimit) {
    return send(std::move(path), "GET", std::move(query), nullptr, {}, std::nullopt,
                Options{BodyForm::Bytes, std::move(cancel), timeLimit});
}

QCoro::Task<ApiResponse> ApiService::post(QString path, nlohmann::ordered_json body,
                                          Headers headers, std::optional<QByteArray> contentType) {
    return send(std::move(path), "POST", std::nullopt, std::move(body), std::move(headers),
                std::move(contentType), Options{});
}

QCoro::Task<ApiResponse> ApiService::put(QString path, nlohmann::ordered_json body) {
    return send(std::move(path), "PUT", std::nullopt, std::move(body), {}, std::nullopt, Options{});
}

QCoro::Task<ApiResponse> ApiService::request(QString path, QByteArray method,
                                             nlohmann::ordered_json body,
                                             std::shared_ptr<RequestCancel> cancel) {
    return send(std::move(path), std::move(method), std::nullopt, std::move(body), {}, std::nullopt,
                Options{BodyForm::Decoded, std::move(cancel), std::nullopt});
}

QCoro::Task<ApiResponse> ApiService::send(QString path, QByteArray method,
                                          std::optional<Query> query, nlohmann::ordered_json body,
                                          Headers headers, std::optional<QByteArray> contentType,
                                          Options options) {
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

    const auto& cancel = options.cancel;
    const auto steps = steps_;  // a step added meanwhile applies from the next request
    for (const auto& step : steps) co_await step.run(request);
    if (cancel && cancel->cancelled()) co_return cancelledFailure();
    const QByteArray cookieSent = request.rawHeader("Cookie");

    // The limit runs from here, also while the request waits for a slot, and covers the whole
    // request: what the server sends meanwhile does not extend it.
    const auto timeLimit = options.timeLimit.value_or(timeLimit_);
    bool timedOut = false;
    bool cancelled = false;
    QPointer<QNetworkReply> current;
    TurnQueue::Turn turn(*slots_);
    // Ends the request wherever it is: waiting for a slot or on the wire.
    const auto stop = [&current, &turn] {
        if (current)
            current->abort();
        else
            turn.cancel();
    };
    auto limit = deadlines_->watch(timeLimit, [&timedOut, &stop] {
        timedOut = true;
        stop();
    });
    RequestCancel::Watch callOff;
    if (cancel) {
        callOff = cancel->watch([&cancelled, &stop] {
            cancelled = true;
            stop();
        });
    }
    if (!co_await turn.acquire())
        co_return cancelled ? cancelledFailure() : timeoutFailure(timeLimit);

    // Replies are deleted later: this coroutine resumes inside the reply's own signals.
    struct LaterDeleter {
        void operator()(QNetworkReply* r) const { r->deleteLater(); }
    };
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(
        network_->sendCustomRequest(request, method, bodyBytes(body, effectiveType)));
    current = reply.get();
    QNetworkReply* const wire = reply.get();
    // The body is taken as it comes, so the network stack holds no copy of it: a reply of
    // tens of megabytes is in memory once. The size cap: refused as soon as the reply announces
    // more, or brings more.
    bool tooLarge = false;
    QByteArray received;
    const qint64 cap = maxReplyBytes_;
    const auto refuse = [&tooLarge, &received, wire] {
        tooLarge = true;
        received = QByteArray();
        wire->abort();
    };
    QObject::connect(wire, &QNetworkReply::metaDataChanged, wire, [&received, &refuse, wire, cap] {
        // Read as text: a length past what a number holds is still a length past the cap.
        const QByteArray length = wire->rawHeader("Content-Length").trimmed();
        if (length.isEmpty() ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        bool ok = false;
        const qulonglong announced = length.toULongLong(&ok);
        if (!ok || announced > qulonglong(cap)) {
            refuse();
            return;
        }
        if (announced <= kReserveUpTo) received.reserve(qsizetype(announced));
    });
    QObject::connect(wire, &QNetworkReply::readyRead, wire,
                     [&tooLarge, &received, &refuse, wire, cap] {
                         if (tooLarge) return;
                         received += wire->readAll();
                         if (received.size() > cap) refuse();
                     });
    // What a refused TLS handshake reported, for the failure's text (the errors are not
    // ignored: the request fails).
    QList<QSslError> tlsErrors;
    QObject::connect(wire, &QNetworkReply::sslErrors, wire,
                     [&tlsErrors](const QList<QSslError>& errors) { tlsErrors = errors; });

    if (!reply->isFinished()) co_await qCoro(wire, &QNetworkReply::finished);
    limit.reset();
    turn.release();
    QObject::disconnect(wire, nullptr, nullptr, nullptr);

    if (cancelled) co_return cancelledFailure();
    if (timedOut) co_return timeoutFailure(timeLimit);
    if (tooLarge) co_return failure(QString::fromUtf8(kReplyTooLarge));
    if (reply->error() == QNetworkReply::InsecureRedirectError)
        co_return failure(QString::fromUtf8(kRedirectRefused));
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
    received += reply->readAll();
    QByteArray bytes = std::exchange(received, QByteArray());
    if (options.form != BodyForm::Decoded) {
        response.bodyBytes = std::move(bytes);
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
