#include <qcoro/qcorotask.h>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QtTest>

#include "await.h"
#include "base/manual_scheduler.h"
#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "core/services/request_cancel.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "http_method_name.h"
#include "recording_peer.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The handler gets the request by reference, so the parts that tests look at are copied out before
// it returns. Headers stay a list of pairs, which keeps their order and any repeated names.
struct Seen {
    QByteArray method;
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // Gives the first match, ignoring case as HTTP does for header names. A missing header and one
    // with an empty value both come back empty; hasHeader() tells them apart.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    bool hasHeader(const QByteArray& name) const {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
};

}  // namespace

// Runs ApiService against a real HTTP server on 127.0.0.1, with the real secure store for the
// cookie step.
class TestApiService : public QObject {
    Q_OBJECT

    QHttpServer server_;
    quint16 port_ = 0;
    QList<Seen> seen_;
    std::vector<QHttpServerResponder> hanging_;
    ServiceContainer container_;
    ManualScheduler* scheduler_ = nullptr;
    std::shared_ptr<SecureStore> store_;
    QString elsewhere_;  // while set, every request is redirected there
    int redirectStatus_ = 302;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    std::shared_ptr<ApiService> makeApi(std::optional<QString> baseUrl) {
        auto api = std::make_shared<ApiService>(container_, container_.find<Scheduler>(),
                                                std::move(baseUrl));
        api->start();
        return api;
    }

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        Seen s{methodName(request.method()), request.url().path(), request.url().query(),
               request.headers(), request.body()};
        seen_ << s;
        const QString path = s.path;
        if (path == "/hang") {
            hanging_.push_back(std::move(responder));
        } else if (path == "/cookies") {
            responder.writeStatusLine();
            responder.writeHeader("Content-Type", "text/plain");
            responder.writeHeader("Set-Cookie", "JSESSIONID=abc; Path=/");
            responder.writeHeader("Set-Cookie", "lang=es; Path=/");
            responder.writeHeader("Content-Length", "2");
            responder.writeBody("ok");
        } else if (path == "/badjson") {
            responder.write(QByteArray("{not json"), "application/json");
        } else if (path == "/json") {
            responder.write(QByteArray(R"({"id":7,"speed":12.0})"),
                            "application/json; charset=utf-8");
        } else if (path == "/text") {
            responder.write(QByteArray("[1,2]"), "text/plain");
        } else if (path == "/unauthorized") {
            responder.write(QByteArray("Unauthorized"), "text/plain",
                            QHttpServerResponder::StatusCode::Unauthorized);
        } else if (!elsewhere_.isEmpty() && path.startsWith("/hop/")) {
            // A redirect on the server itself, then (below) one to the other address.
            responder.write({{"Location", path.mid(4).toUtf8()}},
                            QHttpServerResponder::StatusCode::Found);
        } else if (!elsewhere_.isEmpty()) {
            responder.write({{"Location", (elsewhere_ + path).toUtf8()}},
                            QHttpServerResponder::StatusCode(redirectStatus_));
        } else if (path.startsWith("/redirect/")) {
            const int n = path.mid(10).toInt();
            if (n == 0) {
                responder.write(QByteArray("landed"), "text/plain");
            } else {
                responder.write({{"Location", QStringLiteral("/redirect/%1").arg(n - 1).toUtf8()}},
                                QHttpServerResponder::StatusCode::Found);
            }
        } else {
            responder.write(QByteArray("echo"), "text/plain");
        }
    }

private slots:
    void initTestCase() {
        // QHttpServer calls this handler for requests that match no route. No routes are added
        // here, so handle() gets them whatever their path or method.
        server_.setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                handle(request, std::move(responder));
            });
        // Port 0 lets the system pick a free one, so runs side by side do not collide. listen()
        // returns 0 when it fails.
        port_ = server_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port_ != 0);
        container_.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
        // The cast holds only because the factory above makes a ManualScheduler; tests need that
        // type for advance().
        scheduler_ = static_cast<ManualScheduler*>(container_.find<Scheduler>().get());
        store_ = container_.putInstance<SecureStore>(
            [] {
                // The process id in the name keeps runs at the same time from sharing entries.
                return std::make_shared<SecureStore>(
                    QStringLiteral("velmo-test-api-%1").arg(QCoreApplication::applicationPid()));
            },
            true);
        // The factory runs at the first lookup and reads store_ then, so store_ must be set before
        // anything asks for StorageService.
        container_.lazyPut<StorageService>(
            [this] { return std::make_shared<StorageService>(store_); }, true);
    }

    // Qt Test calls this before each test and before each data row, so seen_[0] is the first
    // request of the current row.
    void init() { seen_.clear(); }

    // This runs even if initTestCase() stopped early, for instance when listening failed, and
    // store_ is then still null.
    void cleanupTestCase() {
        if (store_) await(store_->deleteAll());
    }

    void baseUrlAndPathAreJoinedAsText() {
        auto api = makeApi(base() + "/");
        QCOMPARE(api->urlFor("/api/devices").toString(), base() + "//api/devices");
        // The network stack folds the doubled slash on the wire; the request still arrives.
        auto response = await(api->get("/api/devices"));
        QCOMPARE(response.statusCode, std::optional<int>(200));
        QCOMPARE(seen_.size(), 1);
    }

    void everyRequestCarriesDefaultsCookieAndAccept() {
        // The entry's value is sent as the whole Cookie header, so it is stored in name=value
        // form.
        await(store_->write("Cookie", "JSESSIONID=s3cr3t"));
        auto api = makeApi(base());
        await(api->get("/plain"));
        QCOMPARE(seen_[0].header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(seen_[0].header("Accept"), QByteArray("application/json"));
        QCOMPARE(seen_[0].header("Cookie"), QByteArray("JSESSIONID=s3cr3t"));
        // The client names itself and the language its user reads.
        QVERIFY2(seen_[0].header("User-Agent").startsWith("Velmo/"), seen_[0].header("User-Agent"));
        QCOMPARE(seen_[0].header("Accept-Language"), QByteArray("es"));

        // The store is read on every request: a deleted cookie is gone from the next one.
        await(store_->deleteAll());
        await(api->get("/plain"));
        QVERIFY(!seen_[1].hasHeader("Cookie"));
    }

    void stepsRunInOrderAndNamedStepsReplaceThemselves() {
        auto api = makeApi(base());
        QStringList order;
        api->addRequestStep(
            [&](QNetworkRequest& r) -> QCoro::Task<void> {
                order << "token";
                r.setRawHeader("Cookie", "captured");
                co_return;
            },
            "token");
        api->addRequestStep(
            [&](QNetworkRequest&) -> QCoro::Task<void> {
                order << "token2";
                co_return;
            },
            "token");
        // The client's own step plus one: the second "token" took the first one's place, where an
        // unnamed addition would have made three.
        QCOMPARE(api->requestStepCount(), std::size_t(2));
        await(api->get("/plain"));
        QCOMPARE(order, QStringList{"token2"});
        // This also needs a store without a cookie, since the client's own step would otherwise
        // send one. The test before this one empties the store.
        QVERIFY(!seen_[0].hasHeader("Cookie"));  // the replaced step no longer runs
        QVERIFY(api->removeRequestStep("token"));
        QCOMPARE(api->requestStepCount(), std::size_t(1));
    }

    void bodiesAreSentByKind_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("body");            // JSON text of the body argument
        QTest::addColumn<QByteArray>("contentType");  // empty: the default
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("sentType");
        QTest::newRow("map as json") << QByteArray("POST") << R"({"name":"Camión 1","id":3})"
                                     << QByteArray() << QByteArray(R"({"name":"Camión 1","id":3})")
                                     << QByteArray("application/json; charset=utf-8");
        QTest::newRow("list as json")
            << QByteArray("PUT") << "[1,2.5]" << QByteArray() << QByteArray("[1,2.5]")
            << QByteArray("application/json; charset=utf-8");
        // The body column holds JSON text, so a string is quoted here. The client sends its
        // contents without the quotes, yet keeps the default JSON content type.
        QTest::newRow("text unchanged")
            << QByteArray("POST") << R"("plain ñ")" << QByteArray() << QByteArray("plain ñ")
            << QByteArray("application/json; charset=utf-8");
        // A space becomes "+", so a literal "+" has to become %2B. Other characters are escaped by
        // their UTF-8 bytes, which turns ñ into %C3%B1. The fields keep their order because Json
        // is an ordered_json.
        QTest::newRow("form encoded")
            << QByteArray("POST") << R"({"email":"a+b@x.mx","password":"p &=ñ"})"
            << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("email=a%2Bb%40x.mx&password=p+%26%3D%C3%B1")
            << QByteArray("application/x-www-form-urlencoded");
        QTest::newRow("delete with body")
            << QByteArray("DELETE") << R"({"deviceId":1})" << QByteArray()
            << QByteArray(R"({"deviceId":1})") << QByteArray("application/json; charset=utf-8");
    }
    void bodiesAreSentByKind() {
        QFETCH(QByteArray, method);
        QFETCH(QString, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, sentType);
        auto api = makeApi(base());
        const Json json = Json::parse(body.toStdString());
        // Only the POST branch passes contentType on; a row with another method and a content type
        // would have it ignored. Methods other than POST and PUT go through the general request().
        if (method == "POST") {
            await(api->post(
                "/body", json, {},
                contentType.isEmpty() ? std::nullopt : std::optional<QByteArray>(contentType)));
        } else if (method == "PUT") {
            await(api->put("/body", json));
        } else {
            await(api->request("/body", method, json));
        }
        QCOMPARE(seen_.size(), 1);
        QCOMPARE(seen_[0].method, method);
        QCOMPARE(seen_[0].body, sent);
        QCOMPARE(seen_[0].header("Content-Type"), sentType);
    }

    void callerHeadersComeAfterTheDefaultContentType() {
        auto api = makeApi(base());
        await(api->post("/body", Json::object(), {{"Content-Type", "text/csv"}, {"X-Trace", "1"}}));
        QCOMPARE(seen_[0].header("Content-Type"), QByteArray("text/csv"));
        QCOMPARE(seen_[0].header("X-Trace"), QByteArray("1"));
    }

    void queryReplacesTheUrlsQueryAndIsEncoded() {
        auto api = makeApi(base() + "/api");
        // The stale=1 in the path is dropped because a query is given. Query has to keep order and
        // repeated keys: deviceId arrives twice, 5 before 6.
        await(api->get("/reports/route?stale=1", ApiService::Query{{"deviceId", "5"},
                                                                   {"deviceId", "6"},
                                                                   {"from", "2024-01-01T00:00:00Z"},
                                                                   {"q", "a&b c+"}}));
        QCOMPARE(seen_[0].path, QStringLiteral("/api/reports/route"));
        QCOMPARE(
            seen_[0].query,
            QStringLiteral("deviceId=5&deviceId=6&from=2024-01-01T00%3A00%3A00Z&q=a%26b+c%2B"));
    }

    void repliesAreDecodedByContentType() {
        auto api = makeApi(base());
        auto json = await(api->get("/json"));
        QVERIFY(json.body.is_object());
        QCOMPARE(json.body["id"].get<int>(), 7);
        QVERIFY(json.body["speed"].is_number_float());

        // JSON-looking text without the JSON content type stays text.
        auto text = await(api->get("/text"));
        QVERIFY(text.body.is_string());
        QCOMPARE(text.bodyText, QStringLiteral("[1,2]"));

        // Invalid JSON under the JSON content type: the raw text, no exception.
        auto bad = await(api->get("/badjson"));
        QCOMPARE(bad.statusCode, std::optional<int>(200));
        QVERIFY(bad.body.is_string());
        QCOMPARE(QString::fromStdString(bad.body.get<std::string>()), QStringLiteral("{not json"));
    }

    // A reply asked for as bytes is handed over as it came, undecoded, with its headers.
    void bytesRepliesKeepTheBodyAsItCame() {
        auto api = makeApi(base());
        auto json = await(api->getBytes("/json", ApiService::Query{{"a", "1"}}));
        QCOMPARE(json.statusCode, std::optional<int>(200));
        // The server sends the type with a charset parameter, so this also checks that parameters
        // do not stop it from counting as JSON.
        QVERIFY(json.hasJsonContentType());
        QVERIFY(json.bodyBytes.contains("\"id\":7"));
        QVERIFY(json.body.is_null());
        QVERIFY(json.bodyText.isEmpty());
        QCOMPARE(seen_.back().header("Accept"), QByteArray("application/json"));

        auto text = await(api->getBytes("/text"));
        QVERIFY(!text.hasJsonContentType());
        QCOMPARE(text.bodyBytes, QByteArray("[1,2]"));
    }

    void repeatedSetCookieHeadersAreJoinedWithAComma() {
        auto api = makeApi(base());
        auto response = await(api->post("/cookies", Json::object()));
        QCOMPARE(response.header("set-cookie"),
                 QStringLiteral("JSESSIONID=abc; Path=/,lang=es; Path=/"));
        QCOMPARE(response.header("content-type"), QStringLiteral("text/plain"));
        // Names are stored in lower case and the lookup here is case-sensitive, so the spelling
        // used by the server is not found.
        QVERIFY(!response.headers.contains("Content-Type"));
    }

    void errorStatusesAreReturnedNotRaised() {
        auto api = makeApi(base());
        auto response = await(api->get("/unauthorized"));
        QCOMPARE(response.statusCode, std::optional<int>(401));
        QCOMPARE(response.bodyText, QStringLiteral("Unauthorized"));
    }

    void redirectsAreFollowedUpToFive() {
        auto api = makeApi(base());
        auto five = await(api->get("/redirect/5"));
        QVERIFY2(five.statusCode == std::optional<int>(200), qPrintable(five.statusText));
        QCOMPARE(five.bodyText, QStringLiteral("landed"));
        auto six = await(api->get("/redirect/6"));
        QVERIFY(!six.statusCode);
        QVERIFY(!six.statusText.isEmpty());
    }

    void transportFailuresComeBackWithoutStatus_data() {
        QTest::addColumn<QString>("baseUrl");  // "<none>": API_URL missing
        // The rows fail at different stages: nothing normally listens on port 1, the .invalid
        // domain is reserved and never resolves, and the unclosed bracket makes the URL itself
        // unparsable. The caller must see the same shape of response for all of them.
        QTest::newRow("connection refused") << "http://127.0.0.1:1";
        QTest::newRow("no base url") << "<none>";
        QTest::newRow("unknown host") << "http://velmo-no-such-host.invalid";
        QTest::newRow("malformed") << "http://[::1";
    }
    void transportFailuresComeBackWithoutStatus() {
        QFETCH(QString, baseUrl);
        auto api = makeApi(baseUrl == "<none>" ? std::nullopt : std::optional<QString>(baseUrl));
        auto response = await(api->get("/api/session"));
        QVERIFY(!response.statusCode);
        QVERIFY(response.headers.isEmpty());
        QVERIFY(response.body.is_null());
        QVERIFY2(!response.statusText.isEmpty(), "the error's text");
    }

    void aServerThatNeverAnswersTimesOutAfterThirtySeconds() {
        auto api = makeApi(base());
        std::optional<ApiResponse> result;
        // The result is collected by a continuation because the test has to move the scheduler
        // while the request is still pending.
        auto task = api->get("/hang").then([&](ApiResponse r) { result = std::move(r); });
        QTRY_COMPARE(hanging_.size(), std::size_t(1));  // the request reached the server
        // 29999 ms must leave the request pending and 1 ms more, 30000 in all, must end it.
        // Processing events in between gives a timeout that came too early the chance to show up
        // before the check.
        scheduler_->advance(29999ms);
        QCoreApplication::processEvents();
        QVERIFY(!result);
        scheduler_->advance(1ms);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->statusCode);
        QVERIFY2(result->statusText.contains("timed out"), qPrintable(result->statusText));
    }

    void moreRequestsThanGoAtOnceAreAllAnswered() {
        auto api = makeApi(base());
        // Three full rounds and one request over, so slots must be freed and used again several
        // times. With a limit of 4, for example, this would be 13 requests.
        constexpr int kCount = 3 * ApiService::kRequestsAtOnce + 1;
        std::vector<std::optional<ApiResponse>> results(kCount);
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < kCount; ++i) {
            tasks.push_back(
                api->get(QStringLiteral("/json?n=%1").arg(i)).then([&results, i](ApiResponse r) {
                    results[i] = std::move(r);
                }));
        }
        // The predicate returns the optional itself, which counts as true once that request's slot
        // is filled.
        QTRY_VERIFY(std::all_of(results.begin(), results.end(), [](auto& r) { return r; }));
        for (const auto& r : results) QCOMPARE(r->statusCode, std::optional<int>(200));
    }

    void requestsWaitingTheirTurnTimeOutThirtySecondsAfterTheyWereMade() {
        // Responders left by the earlier timeout test would let the wait for a first arrival below
        // pass at once.
        hanging_.clear();
        auto api = makeApi(base());
        constexpr int kCount = 2 * ApiService::kRequestsAtOnce;
        std::vector<std::optional<ApiResponse>> results(kCount);
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < kCount; ++i) {
            tasks.push_back(api->get(QStringLiteral("/hang")).then([&results, i](ApiResponse r) {
                results[i] = std::move(r);
            }));
        }
        // Waits for one arrival, not kCount: requests beyond the limit cannot reach the server
        // while those ahead of them hang.
        QTRY_VERIFY(!hanging_.empty());
        scheduler_->advance(29999ms);
        QCoreApplication::processEvents();
        QVERIFY(std::none_of(results.begin(), results.end(), [](auto& r) { return r; }));
        // The scheduler stood still while the requests were made, so they share one deadline. If
        // the time were counted from sending, those still queued would have no result after this
        // step.
        scheduler_->advance(1ms);
        QTRY_VERIFY(std::all_of(results.begin(), results.end(), [](auto& r) { return r; }));
        for (const auto& r : results) {
            QVERIFY(!r->statusCode);
            QVERIFY2(r->statusText.contains("timed out"), qPrintable(r->statusText));
        }
    }

    // A redirect to anything but the configured server's scheme, host and port is refused:
    // the request's cookie and form body never reach another address. A second loopback host
    // (127.0.0.2) records whatever comes to it: nothing does.
    void aRedirectToAnotherAddressIsRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("samePortOtherHost");  // else: the same host, another port
        QTest::newRow("GET with the cookie, 302 to another host")
            << QByteArray("GET") << "/api/devices" << 302 << true;
        QTest::newRow("the fleet's positions, 301 to another host")
            << QByteArray("BYTES") << "/api/positions" << 301 << true;
        QTest::newRow("sign-in form, 307 to another host")
            << QByteArray("POST") << "/api/session" << 307 << true;
        QTest::newRow("sign-in form, 308 to another port")
            << QByteArray("POST") << "/api/session" << 308 << false;
        QTest::newRow("after a hop on the server itself")
            << QByteArray("GET") << "/hop/api/devices" << 302 << true;
    }
    void aRedirectToAnotherAddressIsRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, samePortOtherHost);
        // The other address: 127.0.0.2 on the server's own port, or 127.0.0.1 on another.
        RecordingPeer peer(samePortOtherHost ? QHostAddress("127.0.0.2") : QHostAddress::LocalHost,
                           samePortOtherHost ? port_ : 0);
        QVERIFY2(peer.isListening(), "127.0.0.2 must be a loopback address here");
        elsewhere_ =
            QStringLiteral("http://%1:%2").arg(peer.address(), QString::number(peer.port()));
        redirectStatus_ = status;
        await(store_->write("Cookie", "JSESSIONID=s3cr3t"));
        auto api = makeApi(base());
        ApiResponse response;
        if (method == "POST") {
            response = await(api->post(path, Json{{"email", "ana@example.com"}, {"password", "pw"}},
                                       {}, QByteArray(ApiService::kFormContentType)));
        } else if (method == "BYTES") {
            response = await(api->getBytes(path));
        } else {
            response = await(api->get(path));
        }
        QVERIFY(!response.statusCode);
        QCOMPARE(response.statusText, QString::fromUtf8(ApiService::kRedirectRefused));
        QVERIFY(response.bodyBytes.isEmpty() && response.bodyText.isEmpty());
        // The server itself was asked (and sent the redirect); the other address never was.
        QVERIFY(!seen_.isEmpty());
        QCOMPARE(seen_.first().header("Cookie"), QByteArray("JSESSIONID=s3cr3t"));
        QCoreApplication::processEvents();
        QCOMPARE(peer.connections, 0);
        QVERIFY(peer.received.isEmpty());
        elsewhere_.clear();
        await(store_->deleteAll());
    }

    // The 30 s are for the whole request: a server that trickles a byte every 10 s is as late
    // as one that sends nothing. A request that asks for longer gets it.
    void aTricklingServerTimesOutThirtySecondsAfterTheRequest() {
        RecordingPeer trickle(QHostAddress::LocalHost, 0);
        trickle.onRequest = [](QTcpSocket* socket) {
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                "Content-Length: 100\r\n\r\n[");
        };
        auto api = makeApi(QStringLiteral("http://127.0.0.1:%1").arg(trickle.port()));
        std::optional<ApiResponse> result, patient;
        auto task =
            api->getBytes("/api/positions").then([&](ApiResponse r) { result = std::move(r); });
        auto longer =
            api->getBytes("/api/reports/route", std::nullopt, {}, 60000ms).then([&](ApiResponse r) {
                patient = std::move(r);
            });
        QTRY_COMPARE(trickle.requests, 2);
        for (int i = 0; i < 2; ++i) {
            scheduler_->advance(10000ms);
            QVERIFY(trickle.writeToAll(" "));
            QTest::qWait(20);  // the bytes reach the client
            QVERIFY(!result);
        }
        scheduler_->advance(9999ms);
        QCoreApplication::processEvents();
        QVERIFY(!result);
        scheduler_->advance(1ms);
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->statusCode);
        QVERIFY2(result->statusText.contains("timed out"), qPrintable(result->statusText));
        QVERIFY(!patient);
        scheduler_->advance(30000ms);
        QTRY_VERIFY(patient.has_value());
        QVERIFY2(patient->statusText.contains("timed out after 60"),
                 qPrintable(patient->statusText));
    }

    // The limit is on the monotonic clock: a wall clock set back neither extends it, nor does
    // one set forward end it at once.
    void theLimitIgnoresTheWallClock_data() {
        QTest::addColumn<qint64>("shiftMs");
        QTest::newRow("set back an hour") << qint64(-3600000);
        QTest::newRow("set forward a day") << qint64(86400000);
    }
    void theLimitIgnoresTheWallClock() {
        QFETCH(qint64, shiftMs);
        hanging_.clear();
        auto api = makeApi(base());
        std::optional<ApiResponse> result;
        auto task = api->get("/hang").then([&](ApiResponse r) { result = std::move(r); });
        QTRY_COMPARE(hanging_.size(), std::size_t(1));
        scheduler_->advance(10000ms);
        scheduler_->shiftWallClock(std::chrono::milliseconds(shiftMs));
        scheduler_->advance(19999ms);
        QTest::qWait(20);
        QVERIFY(!result);
        scheduler_->advance(1ms);
        QTRY_VERIFY(result.has_value());
        QVERIFY2(result->statusText.contains("timed out"), qPrintable(result->statusText));
        scheduler_->shiftWallClock(std::chrono::milliseconds(-shiftMs));
        hanging_.clear();
    }

    // A reply past the size cap is refused as soon as it says or shows so, and the connection
    // goes: the client never holds what follows.
    void aReplyOverTheCapIsRefused_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("streams");  // the server then sends body bytes without end
        QTest::newRow("a length past what a number holds")
            << QByteArray("Content-Length: 90000000000000000000\r\n") << false;
        QTest::newRow("a length of 9e18")
            << QByteArray("Content-Length: 9000000000000000000\r\n") << false;
        QTest::newRow("a length over the cap") << QByteArray("Content-Length: 1048577\r\n") << true;
        QTest::newRow("a chunk of 7fffffffffffffff")
            << QByteArray("Transfer-Encoding: chunked\r\n\r\n7fffffffffffffff") << true;
        QTest::newRow("no length, to the end") << QByteArray("Connection: close\r\n") << true;
    }
    void aReplyOverTheCapIsRefused() {
        QFETCH(QByteArray, head);
        QFETCH(bool, streams);
        RecordingPeer big(QHostAddress::LocalHost, 0);
        big.onRequest = [head](QTcpSocket* socket) {
            QByteArray text = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + head;
            if (!text.endsWith("7fffffffffffffff")) text += "\r\n";
            socket->write(text + "\r\n");
        };
        auto api = makeApi(QStringLiteral("http://127.0.0.1:%1").arg(big.port()));
        api->setMaxReplyBytes(1024 * 1024);
        std::optional<ApiResponse> result;
        auto task =
            api->getBytes("/api/positions").then([&](ApiResponse r) { result = std::move(r); });
        QTRY_COMPARE(big.requests, 1);
        // The body comes in pieces of 64 KiB, as long as the client takes them.
        const QByteArray piece(64 * 1024, ' ');
        for (int i = 0; streams && i < 40 && !result; ++i) {
            big.writeToAll(piece);
            QTest::qWait(5);
        }
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->statusCode);
        QCOMPARE(result->statusText, QString::fromUtf8(ApiService::kReplyTooLarge));
        QVERIFY(result->bodyBytes.isEmpty());
        QTRY_VERIFY(big.allClosed());
    }

    void requestsCanBeCalledOff() {
        hanging_.clear();
        auto api = makeApi(base());
        std::optional<ApiResponse> calledOff, queued;
        // Called off on the wire, and before it was sent.
        auto cancel = std::make_shared<RequestCancel>();
        auto wire = api->getBytes("/hang", std::nullopt, cancel).then([&](ApiResponse r) {
            calledOff = std::move(r);
        });
        QTRY_COMPARE(hanging_.size(), std::size_t(1));
        cancel->cancel();
        QTRY_VERIFY(calledOff.has_value());
        QCOMPARE(calledOff->statusText, QStringLiteral("Cancelled"));
        auto after = api->getBytes("/json", std::nullopt, cancel).then([&](ApiResponse r) {
            queued = std::move(r);
        });
        QTRY_VERIFY(queued.has_value());
        QCOMPARE(queued->statusText, QStringLiteral("Cancelled"));
        QCOMPARE(cancel->watching(), std::size_t(0));
        // The server was asked nothing after the call-off.
        QVERIFY(seen_.back().path == QStringLiteral("/hang"));
        hanging_.clear();
    }

    void theClientOutlivesItsHolderUntilTheReplyIsIn() {
        // Declared outside the block because the continuation writes into it after the block has
        // ended. There both the test's pointer to the client and the task go away, so the result
        // can arrive only if the pending request keeps what it needs alive.
        std::optional<ApiResponse> result;
        {
            auto api = makeApi(base());
            auto task = api->get("/json").then([&](ApiResponse r) { result = std::move(r); });
        }
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->statusCode, std::optional<int>(200));
    }
};

VELMO_TEST_GUILESS_MAIN(TestApiService)
#include "tst_api_service.moc"
