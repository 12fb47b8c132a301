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

class KeepAliveClient;
class RequestCancel;
class RequestDeadlines;
class TurnQueue;
class Scheduler;
class ServiceContainer;

// The one HTTP client through which every repository talks to the tracking server.
//
// The base URL and the path are joined as text. Every request carries the default content type
// (unless the caller names another) and then passes through the request steps in the order they
// were added; the first step, added in onInit, sets "Cookie" from the secure store and
// "Accept: application/json". Transport failures never raise: they come back as a response
// without status whose statusText is the error. Every reply 401 is reported to the
// SessionWatch, when one is registered.
class ApiService : public Lifecycle, public std::enable_shared_from_this<ApiService> {
public:
    using Query = QList<QPair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using RequestStep = std::function<QCoro::Task<void>(QNetworkRequest&)>;

    static constexpr auto kJsonContentType = "application/json; charset=utf-8";
    static constexpr auto kFormContentType = "application/x-www-form-urlencoded";
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};
    static constexpr int kMaxRedirects = 5;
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
    // decode twice (a day's route report).
    // `cancel` calls it off (a bulk load that stops): it then comes back at once as a failure.
    QCoro::Task<ApiResponse> getBytes(QString path, std::optional<Query> query = std::nullopt,
                                      std::shared_ptr<RequestCancel> cancel = {});
    // getBytes for one of many small requests in a row (the fleet's last positions): the same
    // steps, headers, slots, time limit and answer, sent over this client's own kept-alive
    // connections (KeepAliveClient) when the server can be reached that way, which costs a
    // fraction of the network stack's work per request. A response that way does not read
    // (a redirect, another transfer coding) is asked for again through the network stack.
    QCoro::Task<ApiResponse> getBulk(QString path, std::shared_ptr<RequestCancel> cancel = {});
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
    enum class BodyForm { Decoded, Bytes, Bulk };
    QCoro::Task<ApiResponse> send(QString path, QByteArray method, std::optional<Query> query,
                                  nlohmann::ordered_json body, Headers headers,
                                  std::optional<QByteArray> contentType,
                                  BodyForm form = BodyForm::Decoded,
                                  std::shared_ptr<RequestCancel> cancel = {});
    QCoro::Task<void> cookieStep(QNetworkRequest& request);
    // A reply 401 goes to the SessionWatch, with the cookie the request carried.
    void watchSession(const ApiResponse& response, const QString& path,
                      const QByteArray& cookieSent);

    ServiceContainer& container_;
    std::shared_ptr<Scheduler> scheduler_;
    std::optional<QString> baseUrl_;
    std::chrono::milliseconds timeLimit_ = kDefaultTimeLimit;
    std::vector<Step> steps_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::unique_ptr<RequestDeadlines> deadlines_;  // the time limits of the replies in flight
    std::unique_ptr<TurnQueue> slots_;             // how many go to the network stack at once
    std::unique_ptr<KeepAliveClient> keepAlive_;   // getBulk's connections, made when first used
    bool keepAliveChecked_ = false;
};
