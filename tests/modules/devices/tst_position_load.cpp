// The device store's load of the fleet's last positions after the device list, against a
// tracking server on 127.0.0.1 that keeps every position request until the test answers it, in
// the order the test chooses: which of a loaded and a live position the store keeps, how many
// requests are out at once, the progress and failed answers, a stop in the middle (the requests
// on the wire called off, nothing merged after) and a server that no longer knows the session.
// Virtual time (no request's time limit runs), real HTTP, keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "await.h"
#include "core/routing/navigator.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/devices/controllers/home_map_link.h"
#include "modules/splash/splash_binding.h"
#include "record_fixtures.h"
#include "session_harness.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

namespace {

// A tracking server with a fleet of devices 1..fleetSize. GET /api/devices answers the fleet;
// every GET /api/positions?id= is kept with its connection until the test answers it, or, once
// `holding` is off, answered at once with the device's position. Device d's last position has
// the id 1000 + d; the live channel's positions of it (made by the test) have 5000 + d and
// stand at another latitude, so that a marker shows which one it was made from.
class PositionLoadServer {
public:
    enum class Answer { position, serverError, notFound, unreadable, emptyList, sessionGone };

    static qint64 positionIdOf(qint64 device) { return 1000 + device; }
    static qint64 liveIdOf(qint64 device) { return 5000 + device; }
    static double loadedLatitude(qint64 device) { return 19.0 + 0.01 * double(device); }
    static double liveLatitude(qint64 device) { return 21.0 + 0.01 * double(device); }
    // The fix of a loaded position the test gives no time.
    static QDateTime defaultFix() { return utc(2024, 5, 1, 9, 0); }

    static Json positionJson(qint64 id, qint64 device, const QDateTime& fix, double latitude) {
        const std::string time = fix.toString(Qt::ISODateWithMs).toStdString();
        return {{"id", id},           {"attributes", {{"ignition", true}, {"motion", false}}},
                {"deviceId", device}, {"protocol", "osmand"},
                {"serverTime", time}, {"deviceTime", time},
                {"fixTime", time},    {"outdated", false},
                {"valid", true},      {"latitude", latitude},
                {"longitude", -99.1}, {"altitude", 10.0},
                {"speed", 0.0},       {"course", 90.0},
                {"address", nullptr}, {"accuracy", 5.0},
                {"network", nullptr}, {"geofenceIds", nullptr}};
    }

    PositionLoadServer() {
        server_.route("/api/devices", [this] {
            QHttpServerResponse response("application/json", fleet());
            return response;
        });
        server_.route("/api/positions", [this](const QHttpServerRequest& request,
                                               QHttpServerResponder&& responder) {
            const qint64 positionId = QUrlQuery(request.url()).queryItemValue("id").toLongLong();
            ++received;
            ++asked[positionId];
            if (!holding) {
                write(responder, positionId, Answer::position, {});
                return;
            }
            QPointer<QTcpSocket> socket = responder.socket();
            held_.push_back(
                {positionId, std::make_unique<QHttpServerResponder>(std::move(responder)), socket});
            mostHeld = std::max(mostHeld, int(waiting().size()));
        });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    int fleetSize = 0;
    qint64 withoutPosition = 0;  // the device that never reported (its positionId is null)
    bool holding = true;
    QHash<qint64, int> asked;  // position id -> requests received for it
    int received = 0;          // position requests received
    int mostHeld = 0;          // the most kept at once

    // The kept requests whose connection is still open, oldest first.
    QList<qint64> waiting() const {
        QList<qint64> out;
        for (const Held& h : held_)
            if (open(h)) out << h.positionId;
        return out;
    }
    bool isWaiting(qint64 positionId) const { return waiting().contains(positionId); }

    // Answers the kept request for the position: with the device's position at `fix` (the
    // default fix when invalid), or with the failure `kind`. False when no such request waits.
    bool answer(qint64 positionId, Answer kind = Answer::position, const QDateTime& fix = {}) {
        const auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) {
            return h.positionId == positionId && open(h);
        });
        if (it == held_.end()) return false;
        Held taken = std::move(*it);
        held_.erase(it);
        write(*taken.responder, positionId, kind, fix);
        return true;
    }

    // Answers what waits, and from now on every request at once.
    void stopHolding() {
        holding = false;
        for (qint64 id : waiting()) answer(id);
    }

    // Every kept request that was not answered lost its connection: the client called it off.
    bool unansweredClosed() const { return waiting().isEmpty(); }
    int unansweredCount() const { return int(held_.size()); }

private:
    struct Held {
        qint64 positionId = 0;
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
    };

    static bool open(const Held& h) {
        return h.socket && h.socket->state() == QAbstractSocket::ConnectedState;
    }

    QByteArray fleet() const {
        Json list = Json::array();
        for (qint64 id = 1; id <= fleetSize; ++id) {
            list.push_back({{"id", id},
                            {"attributes", Json::object()},
                            {"groupId", 0},
                            {"calendarId", 0},
                            {"name", QStringLiteral("Unidad %1").arg(id).toStdString()},
                            {"uniqueId", std::to_string(9000 + id)},
                            {"status", "online"},
                            {"lastUpdate", "2024-05-01T10:00:00.000Z"},
                            {"positionId", id == withoutPosition ? Json() : Json(positionIdOf(id))},
                            {"phone", nullptr},
                            {"model", nullptr},
                            {"contact", nullptr},
                            {"category", "truck"},
                            {"disabled", false}});
        }
        return QByteArray::fromStdString(list.dump());
    }

    static void write(QHttpServerResponder& responder, qint64 positionId, Answer kind,
                      const QDateTime& fix) {
        const qint64 device = positionId - 1000;
        auto status = QHttpServerResponder::StatusCode::Ok;
        QByteArray body;
        switch (kind) {
            case Answer::position:
                body = QByteArray::fromStdString(
                    Json::array(
                        {positionJson(positionId, device, fix.isValid() ? fix : defaultFix(),
                                      loadedLatitude(device))})
                        .dump());
                break;
            case Answer::serverError:
                status = QHttpServerResponder::StatusCode::InternalServerError;
                body = R"({"error":"fallo"})";
                break;
            case Answer::notFound:
                status = QHttpServerResponder::StatusCode::NotFound;
                body = R"({"error":"no existe"})";
                break;
            case Answer::unreadable:
                body = R"([{"id":)" + QByteArray::number(positionId) + R"(,"deviceId":)";
                break;
            case Answer::emptyList:
                body = "[]";
                break;
            case Answer::sessionGone:
                status = QHttpServerResponder::StatusCode::Unauthorized;
                body = R"({"error":"sin sesión"})";
                break;
        }
        responder.writeStatusLine(status);
        responder.writeHeader("Content-Type", "application/json");
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
    }

    QHttpServer server_;
    quint16 port_ = 0;
    std::vector<Held> held_;
};

// The home map as the device store sees it: every marker it was handed, in order.
class PositionLoadMap : public HomeMapLink {
public:
    std::vector<DeviceMarker> markers;

    QCoro::Task<bool> centerToDevice(PositionModel, double) override { co_return true; }
    void setMarker(const DeviceModel& device, const PositionModel& position) override {
        markers.push_back(getMarker(device, position));
    }
    void setMarkers(std::vector<DeviceMarker> batch) override {
        for (auto& m : batch) markers.push_back(std::move(m));
    }
    void onEventPopupShow(const EventModel&) override {}

    // The device's marker as the map shows it now.
    const DeviceMarker* last(qint64 key) const {
        const auto it = std::find_if(markers.rbegin(), markers.rend(),
                                     [key](const DeviceMarker& m) { return m.key == key; });
        return it == markers.rend() ? nullptr : &*it;
    }
};

}  // namespace

class TestPositionLoad : public QObject {
    Q_OBJECT

    using Answer = PositionLoadServer::Answer;
    static constexpr int kWindow = DevicesController::kPositionRequestsAtOnce;

public:
    // When the live channel brings the device's position.
    enum class LiveAt { beforeAsked, onTheWire, afterLoaded };
    Q_ENUM(LiveAt)
    // How the load ends before its time.
    enum class Stop { stopped, closed, destroyed, signedOut };
    Q_ENUM(Stop)

private:
    std::unique_ptr<PositionLoadServer> server_;
    std::unique_ptr<SessionHarness> h_;
    std::shared_ptr<PositionLoadMap> map_;
    std::shared_ptr<DevicesController> store_;
    std::shared_ptr<ApiService> api_;
    long idleHolders_ = 0;  // holders of the HTTP client while no request runs
    int started_ = 0;       // position requests the client sent out
    int mostOutstanding_ = 0;

    static QCoro::Task<void> noWait() { co_return; }

    // A request step of the HTTP client: counts the position requests it sends and the most it
    // had out at once (sent, not yet counted by the load).
    void countRequest(const QNetworkRequest& request) {
        if (request.url().path() != QLatin1String("/api/positions")) return;
        ++started_;
        if (store_)
            mostOutstanding_ = std::max(mostOutstanding_, started_ - store_->positionsLoaded());
    }

    // No request of the client runs any more: every coroutine of the load and of the HTTP client
    // is over (each request holds the client while it runs).
    bool settled() const { return api_.use_count() == idleHolders_; }

    // Stores a fleet of `size` devices (the list is there at once) and starts the load.
    void startLoad(int size, qint64 withoutPosition = 0) {
        server_->fleetSize = size;
        server_->withoutPosition = withoutPosition;
        QVERIFY(await(store_->getDevices()));
        QCOMPARE(int(store_->devices().size()), size);
        QVERIFY(store_->positionsLoading());
    }

    // The live channel's position of the device, at `fix`.
    void live(qint64 device, const QDateTime& fix) {
        store_->updatePositions({PositionModel::fromJson(
            PositionLoadServer::positionJson(PositionLoadServer::liveIdOf(device), device, fix,
                                             PositionLoadServer::liveLatitude(device)))});
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
    }

    void init() {
        static int run = 0;
        server_ = std::make_unique<PositionLoadServer>();
        h_ = std::make_unique<SessionHarness>(server_->base(),
                                              QStringLiteral("velmo-position-load-%1-%2")
                                                  .arg(QCoreApplication::applicationPid())
                                                  .arg(++run));
        // The session's services and controllers as the first route registers them.
        SplashBinding().dependencies(h_->container);
        map_ = std::make_shared<PositionLoadMap>();
        h_->container.putInstance<HomeMapLink>(
            [m = map_]() -> std::shared_ptr<HomeMapLink> { return m; }, true);
        store_ = h_->container.find<DevicesController>();
        h_->container.find<AuthController>();
        api_ = h_->container.find<ApiService>();
        api_->addRequestStep(
            [this](QNetworkRequest& request) {
                countRequest(request);
                return noWait();
            },
            QStringLiteral("count"));
        idleHolders_ = api_.use_count();
        started_ = 0;
        mostOutstanding_ = 0;
    }

    void cleanup() {
        // What a failed case left running: answered, then waited for, so that no request
        // outlives the clock it runs on.
        if (server_) server_->stopHolding();
        if (api_ && !QTest::qWaitFor([this] { return settled(); }))
            qWarning("requests still running after the case");
        store_.reset();
        map_.reset();
        api_.reset();
        if (h_) await(h_->store->deleteAll());
        h_.reset();
        server_.reset();
    }

    // A live position that came before the device was asked for saves its request; one that
    // came while the request was out is replaced only by a strictly newer loaded one; a loaded
    // one is always replaced by a live one. The home map shows what the store keeps.
    void theNewerSourceWins_data() {
        QTest::addColumn<LiveAt>("liveAt");
        QTest::addColumn<int>("loadedAfterLive");  // seconds from the live fix to the loaded one
        QTest::addColumn<bool>("liveWins");
        QTest::newRow("live before the request") << LiveAt::beforeAsked << 60 << true;
        QTest::newRow("live while asked, loaded older") << LiveAt::onTheWire << -60 << true;
        QTest::newRow("live while asked, loaded as old") << LiveAt::onTheWire << 0 << true;
        QTest::newRow("live while asked, loaded newer") << LiveAt::onTheWire << 1 << false;
        QTest::newRow("loaded, then live newer") << LiveAt::afterLoaded << -60 << true;
        QTest::newRow("loaded, then live older") << LiveAt::afterLoaded << 60 << true;
    }
    void theNewerSourceWins() {
        QFETCH(LiveAt, liveAt);
        QFETCH(int, loadedAfterLive);
        QFETCH(bool, liveWins);
        // Twenty devices: the first twelve are asked for at once, device 20 last.
        const qint64 device = liveAt == LiveAt::beforeAsked ? 20 : 2;
        const qint64 positionId = PositionLoadServer::positionIdOf(device);
        const QDateTime liveFix = utc(2024, 5, 1, 10, 0);
        const QDateTime loadedFix = liveFix.addSecs(loadedAfterLive);
        startLoad(20);
        QTRY_COMPARE(started_, kWindow);

        switch (liveAt) {
            case LiveAt::beforeAsked:
                live(device, liveFix);
                break;
            case LiveAt::onTheWire:
                QTRY_VERIFY(server_->isWaiting(positionId));
                live(device, liveFix);
                QVERIFY(server_->answer(positionId, Answer::position, loadedFix));
                QTRY_COMPARE(store_->positionsLoaded(), 1);
                break;
            case LiveAt::afterLoaded:
                QTRY_VERIFY(server_->isWaiting(positionId));
                QVERIFY(server_->answer(positionId, Answer::position, loadedFix));
                QTRY_VERIFY(store_->getPosition(device));
                QCOMPARE(store_->getPosition(device)->id, positionId);
                live(device, liveFix);
                break;
        }
        server_->stopHolding();
        QTRY_VERIFY(!store_->positionsLoading());

        QCOMPARE(server_->asked.value(positionId), liveAt == LiveAt::beforeAsked ? 0 : 1);
        const PositionModel* kept = store_->getPosition(device);
        QVERIFY(kept);
        QCOMPARE(kept->id, liveWins ? PositionLoadServer::liveIdOf(device) : positionId);
        QCOMPARE(kept->fixTime, liveWins ? liveFix : loadedFix);
        const DeviceMarker* marker = map_->last(device);
        QVERIFY(marker);
        QCOMPARE(marker->latitude, liveWins ? PositionLoadServer::liveLatitude(device)
                                            : PositionLoadServer::loadedLatitude(device));
        // The rest of the fleet as loaded.
        for (qint64 other = 1; other <= 20; ++other) {
            if (other == device) continue;
            QVERIFY(store_->getPosition(other));
            QCOMPARE(store_->getPosition(other)->id, PositionLoadServer::positionIdOf(other));
        }
    }

    // Answered one at a time, newest first: the load keeps twelve requests out, never more,
    // and asks once for every device with a last position but the one the live channel
    // served.
    void aLoadKeepsTwelveRequestsOutAndAsksForEachPositionOnce() {
        // Device 7 never reported; device 40, asked for last, gets a live position first.
        startLoad(40, 7);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QCOMPARE(store_->positionsToLoad(), 39);
        QTRY_COMPARE(started_, kWindow);
        live(40, utc(2024, 5, 1, 10, 0));
        for (int answered = 1; answered <= 38; ++answered) {
            QTRY_VERIFY(!server_->waiting().isEmpty());
            QVERIFY(server_->answer(server_->waiting().last()));
            QTRY_VERIFY(store_->positionsLoaded() >= answered);
        }
        QTRY_VERIFY(!store_->positionsLoading());

        QCOMPARE(mostOutstanding_, kWindow);
        QVERIFY2(server_->mostHeld > 0 && server_->mostHeld <= kWindow,
                 qPrintable(QString::number(server_->mostHeld)));
        QCOMPARE(started_, 38);
        QCOMPARE(server_->received, 38);
        for (qint64 device = 1; device <= 40; ++device) {
            const qint64 id = PositionLoadServer::positionIdOf(device);
            const int expected = device == 7 || device == 40 ? 0 : 1;
            QVERIFY2(server_->asked.value(id) == expected, qPrintable(QString::number(device)));
            QCOMPARE(bool(store_->getPosition(device)), device != 7);
        }
        QCOMPARE(store_->getPosition(40)->id, PositionLoadServer::liveIdOf(40));
        QCOMPARE(store_->positionsLoaded(), 39);
        QCOMPARE(finished.count(), 1);
    }

    // The progress moves with each answer; an answer that brings no position counts as done,
    // and the device has none. The end comes once.
    void progressCountsEveryAnswer_data() {
        QTest::addColumn<int>("answerKind");  // PositionLoadServer::Answer, for device 2
        QTest::addColumn<QString>("warning");
        QTest::newRow("a position") << int(Answer::position) << QString();
        QTest::newRow("server error") << int(Answer::serverError) << QString();
        QTest::newRow("not found") << int(Answer::notFound) << QString();
        QTest::newRow("unreadable body")
            << int(Answer::unreadable) << QStringLiteral("^Exception: ");
        QTest::newRow("empty list") << int(Answer::emptyList)
                                    << QStringLiteral("^Exception: no position 1002 in the reply$");
    }
    void progressCountsEveryAnswer() {
        QFETCH(int, answerKind);
        QFETCH(QString, warning);
        const auto answer = Answer(answerKind);
        const bool placed = answer == Answer::position;
        // Device 3 never reported: four positions to load.
        startLoad(5, 3);
        QSignalSpy changed(store_.get(), &DevicesController::positionLoadChanged);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QCOMPARE(store_->positionsToLoad(), 4);
        QCOMPARE(store_->positionsLoaded(), 0);
        QCOMPARE(store_->positionLoadText(), QStringLiteral("Cargando posiciones: 0 de 4"));

        const QList<qint64> order{4, 2, 1, 5};
        for (int done = 1; done <= order.size(); ++done) {
            const qint64 device = order[done - 1];
            const qint64 id = PositionLoadServer::positionIdOf(device);
            QTRY_VERIFY(server_->isWaiting(id));
            if (device == 2 && !warning.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
            const qsizetype notified = changed.count();
            QVERIFY(server_->answer(id, device == 2 ? answer : Answer::position));
            QTRY_COMPARE(store_->positionsLoaded(), done);
            QTRY_VERIFY(changed.count() > notified);
            QCOMPARE(store_->positionsToLoad(), 4);
            QCOMPARE(store_->positionLoadText(),
                     QStringLiteral("Cargando posiciones: %1 de 4").arg(done));
            if (done < order.size()) {
                QVERIFY(store_->positionsLoading());
                QCOMPARE(finished.count(), 0);
            }
        }
        QTRY_VERIFY(!store_->positionsLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(store_->positionsLoaded(), 4);
        QCOMPARE(bool(store_->getPosition(2)), placed);
        QVERIFY(!store_->getPosition(3));
        QCOMPARE(store_->positions().size(), placed ? 4 : 3);
        QCOMPARE(server_->received, 4);
        QTRY_VERIFY(settled());
        QCOMPARE(finished.count(), 1);
    }

    // The load ends in the middle: the requests on the wire are called off at once (the server
    // sees their connections close), no later one is sent, the answers already on their way
    // are not merged, and no coroutine is left waiting.
    void aStopCallsOffWhatIsOnTheWire_data() {
        QTest::addColumn<Stop>("stop");
        QTest::newRow("stopped") << Stop::stopped;
        QTest::newRow("store closed") << Stop::closed;
        QTest::newRow("store destroyed") << Stop::destroyed;
        QTest::newRow("signed out") << Stop::signedOut;
    }
    void aStopCallsOffWhatIsOnTheWire() {
        QFETCH(Stop, stop);
        startLoad(30);
        QTRY_COMPARE(started_, kWindow);
        for (int i = 1; i <= 3; ++i) {
            QTRY_VERIFY(!server_->waiting().isEmpty());
            QVERIFY(server_->answer(server_->waiting().first()));
            QTRY_COMPARE(store_->positionsLoaded(), i);
        }
        QTRY_COMPARE(store_->positions().size(), 3);
        // Every request out has been sent, and some wait at the server.
        QTRY_COMPARE(started_ - store_->positionsLoaded(), kWindow);
        QTRY_VERIFY(server_->waiting().size() > 2);

        const QPointer<DevicesController> watch = store_.get();
        QSignalSpy merged(store_.get(), &DevicesController::positionsChanged);
        QSignalSpy changed(store_.get(), &DevicesController::positionLoadChanged);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QSignalSpy lost(store_.get(), &DevicesController::sessionLost);
        const std::size_t markers = map_->markers.size();
        if (stop == Stop::signedOut) {
            auto auth = h_->container.find<AuthController>();
            await(auth->logout());
            QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
            QVERIFY(store_->positionsLoading());  // the store goes after the next frame
        }

        // Two answers written, not yet read by the client, as the load ends.
        QVERIFY(server_->answer(server_->waiting().first()));
        QVERIFY(server_->answer(server_->waiting().first()));
        const int unanswered = server_->unansweredCount();
        const int startedAtStop = started_;
        switch (stop) {
            case Stop::stopped:
                store_->stopPositionLoad();
                QVERIFY(!store_->positionsLoading());
                break;
            case Stop::closed:
                QVERIFY(h_->container.remove<DevicesController>(true));
                QVERIFY(store_->isClosed());
                break;
            case Stop::destroyed:
                QVERIFY(h_->container.remove<DevicesController>(true));
                store_.reset();
                QVERIFY(watch.isNull());
                break;
            case Stop::signedOut:
                h_->frame();
                QVERIFY(store_->isClosed());
                QVERIFY(h_->container.find<DevicesController>() != store_);
                break;
        }
        const qsizetype changesAtStop = changed.count();

        QTRY_VERIFY(server_->unansweredClosed());
        QVERIFY(unanswered > 0);
        QTRY_VERIFY(settled());
        QCOMPARE(started_, startedAtStop);
        QVERIFY2(server_->received <= startedAtStop,
                 qPrintable(QStringLiteral("%1 of %2").arg(server_->received).arg(startedAtStop)));
        QCOMPARE(map_->markers.size(), markers);
        if (store_) {
            QVERIFY(!store_->positionsLoading());
            QCOMPARE(store_->positions().size(), 3);
            QCOMPARE(merged.count(), 0);
            QCOMPARE(changed.count(), changesAtStop);
            QCOMPARE(finished.count(), 0);
            QCOMPARE(lost.count(), 0);
        }
    }

    // A 401 to a position request: the server no longer knows the session. The load stops
    // there (the requests on the wire are called off, no later one is sent) and says so once,
    // also when two refusals come together; what was loaded before stays.
    void aRefusedSessionStopsTheLoad_data() {
        QTest::addColumn<int>("refusals");
        QTest::newRow("one refusal") << 1;
        QTest::newRow("two refusals at once") << 2;
    }
    void aRefusedSessionStopsTheLoad() {
        QFETCH(int, refusals);
        startLoad(30);
        QSignalSpy lost(store_.get(), &DevicesController::sessionLost);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QTRY_COMPARE(started_, kWindow);
        for (int i = 1; i <= 2; ++i) {
            QTRY_VERIFY(!server_->waiting().isEmpty());
            QVERIFY(server_->answer(server_->waiting().first()));
            QTRY_COMPARE(store_->positionsLoaded(), i);
        }
        QTRY_COMPARE(started_ - store_->positionsLoaded(), kWindow);
        QTRY_VERIFY(server_->waiting().size() > refusals);

        QTest::ignoreMessage(QtWarningMsg,
                             "Carga de posiciones detenida: el servidor no reconoce la sesión");
        const int startedAtRefusal = started_;
        for (int i = 0; i < refusals; ++i)
            QVERIFY(server_->answer(server_->waiting().first(), Answer::sessionGone));
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(!store_->positionsLoading());

        QTRY_VERIFY(server_->unansweredClosed());
        QTRY_VERIFY(settled());
        QCOMPARE(lost.count(), 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(started_, startedAtRefusal);
        QVERIFY(server_->received <= startedAtRefusal);
        QCOMPARE(store_->positions().size(), 2);
    }
};

VELMO_TEST_MAIN(TestPositionLoad)
#include "tst_position_load.moc"
