#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "core/container/lifecycle.h"
#include "core/services/api_response.h"

class RequestCancel;
class RequestDeadlines;
class TurnQueue;
class Scheduler;
class ServiceContainer;

// The one HTTP client through which every repository talks to the tracking server, over
// QNetworkAccessManager.
//
// The base URL and the path are joined as text. Every request carries the default content type
// (unless the caller names another) and then passes through the request steps in the order they
// were added; the first step, added in onInit, sets "Cookie" from the secure store and
// "Accept: application/json". Transport failures never raise: they come back as a response
// without status whose statusText is the error. Every reply 401 is reported to the
// SessionWatch, when one is registered.
//
// What a request sends stays with the configured server: a redirect is followed only to the
// same scheme, host and port, at most five times; any other comes back as a failure
// "El servidor redirigió a otra dirección", so neither the session cookie nor a form body ever
// reaches another address. A request has 30 s in all (from the moment it is made, the wait for
// a slot included), on the scheduler's monotonic clock, and a reply of more than 512 MiB is
// refused as soon as it says or shows so.
class ApiService : public Lifecycle, public std::enable_shared_from_this<ApiService> {
public:
    using Query = QList<QPair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using RequestStep = std::function<QCoro::Task<void>(QNetworkRequest&)>;

    static constexpr auto kJsonContentType = "application/json; charset=utf-8";
    static constexpr auto kFormContentType = "application/x-www-form-urlencoded";
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kMaxReplyBytes = qint64(512) * 1024 * 1024;
    // The failures' texts for a redirect to another address and a reply over the size cap.
    static constexpr auto kRedirectRefused = "El servidor redirigió a otra dirección";
    static constexpr auto kReplyTooLarge = "La respuesta del servidor supera el tamaño permitido";
    // Requests handed to the network stack at once (it opens six connections per host); the
    // others wait their turn in this client, their time limit already running.
    static constexpr int kRequestsAtOnce = 12;

    // The client holds its clock: a request that ends after the container went (a load called
    // off as its session goes) still has its time limit's clock.
    ApiService(ServiceContainer& container, std::shared_ptr<Scheduler> scheduler,
               std::optional<QString> baseUrl);
    ~ApiService() override;

    QCoro::Task<ApiResponse> get(QString path, std::optional<Query> query = std::nullopt,
                                 Headers headers = {});
    // A GET whose body is handed over as it came, in bodyBytes, for replies too large to
    // decode twice (the device list, the fleet's positions, a day's route report).
    // `cancel` calls it off (a load that stops): it then comes back at once as a failure.
    // `timeLimit` replaces the 30 s for a request known to take longer (a large report).
    QCoro::Task<ApiResponse> getBytes(
        QString path, std::optional<Query> query = std::nullopt,
        std::shared_ptr<RequestCancel> cancel = {},
        std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);
    QCoro::Task<ApiResponse> post(QString path, nlohmann::ordered_json body, Headers headers = {},
                                  std::optional<QByteArray> contentType = std::nullopt);
    QCoro::Task<ApiResponse> put(QString path, nlohmann::ordered_json body);
    // Any method with a body (the permission calls send DELETE with one).
    // `cancel` calls it off (a request with a time limit of its own).
    QCoro::Task<ApiResponse> request(QString path, QByteArray method, nlohmann::ordered_json body,
                                     std::shared_ptr<RequestCancel> cancel = {});

    // Adds a step after the existing ones. A step with a name replaces the step of the same
    // name where it stands, so a step that is set again does not pile up.
    void addRequestStep(RequestStep step, QString name = {});
    bool removeRequestStep(const QString& name);
    std::size_t requestStepCount() const { return steps_.size(); }

    const std::optional<QString>& baseUrl() const { return baseUrl_; }
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    // The size cap on a reply's body (kMaxReplyBytes unless set).
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes_ = bytes; }

    // The request URL: base URL and path joined as text (no slash added or removed); a query
    // replaces the URL's own.
    QUrl urlFor(const QString& path, const std::optional<Query>& query = std::nullopt) const;

    // Encodes a map as application/x-www-form-urlencoded text.
    static QByteArray formEncode(const nlohmann::ordered_json& map);

protected:
    void onInit() override;

private:
    struct Step {
        QString name;
        RequestStep run;
    };
    enum class BodyForm { Decoded, Bytes };
    struct Options {
        BodyForm form = BodyForm::Decoded;
        std::shared_ptr<RequestCancel> cancel;
        std::optional<std::chrono::milliseconds> timeLimit;
    };
    QCoro::Task<ApiResponse> send(QString path, QByteArray method, std::optional<Query> query,
                                  nlohmann::ordered_json body, Headers headers,
                                  std::optional<QByteArray> contentType, Options options);
    QCoro::Task<void> cookieStep(QNetworkRequest& request);
    // A reply 401 goes to the SessionWatch, with the cookie the request carried.
    void watchSession(const ApiResponse& response, const QString& path,
                      const QByteArray& cookieSent);

    ServiceContainer& container_;
    std::shared_ptr<Scheduler> scheduler_;
    std::optional<QString> baseUrl_;
    std::chrono::milliseconds timeLimit_ = kDefaultTimeLimit;
    qint64 maxReplyBytes_ = kMaxReplyBytes;
    std::vector<Step> steps_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<RequestDeadlines> deadlines_;  // the time limits of the replies in flight
    std::unique_ptr<TurnQueue> slots_;             // how many go to the network stack at once
};
