// The device store's load of the fleet's last positions after the device list, against a
// tracking server on 127.0.0.1 that keeps every position request until the test answers it, in
// the order the test chooses: which of a loaded and a live position the store keeps, how many
// requests are out at once, the progress and failed answers, a stop in the middle (the requests
// on the wire called off, nothing merged after) and a server that no longer knows the session.
// Virtual time (no request's time limit runs), real HTTP, keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QPointer>
#include <QSignalSpy>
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
#include "position_load_server.h"
#include "record_fixtures.h"
#include "session_harness.h"
#include "test_program.h"

namespace {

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

    // Answers the oldest waiting requests one by one, each merged before the next.
    void answerTheFirst(int count) {
        for (int i = 1; i <= count; ++i) {
            QTRY_VERIFY(!server_->waiting().isEmpty());
            QVERIFY(server_->answer(server_->waiting().first()));
            QTRY_COMPARE(store_->positionsLoaded(), i);
        }
        QTRY_COMPARE(store_->positions().size(), count);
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
        answerTheFirst(3);
        // Every request out has been sent, and some wait at the server.
        QTRY_COMPARE(started_ - store_->positionsLoaded(), kWindow);
        QTRY_VERIFY(server_->waiting().size() > 2);

        const QPointer<DevicesController> watch = store_.get();
        QSignalSpy merged(store_.get(), &DevicesController::positionsChanged);
        QSignalSpy changed(store_.get(), &DevicesController::positionLoadChanged);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QSignalSpy lost(store_.get(), &DevicesController::sessionLost);
        const std::size_t markers = map_->markers.size();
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
            case Stop::signedOut: {
                // The held requests take every connection to the server: the sign-out calls
                // the load off first, so its DELETE /api/session goes out at once and the
                // virtual clock, standing still, never reaches the DELETE's 5 s limit.
                auto auth = h_->container.find<AuthController>();
                auto signingOut = auth->logout();
                QVERIFY(!store_->positionsLoading());
                QTRY_COMPARE(server_->sessionsEnded, 1);
                QTRY_VERIFY(!auth->isLoading());
                await(std::move(signingOut));
                QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
                h_->frame();
                QVERIFY(store_->isClosed());
                QVERIFY(h_->container.find<DevicesController>() != store_);
                break;
            }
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

    // A new device list while the load runs: the earlier load's requests are called off, and
    // the fleet is the new list's, positions included (none is kept from the earlier one: a
    // device whose position cannot be had now has none).
    void aNewListStartsTheLoadAfresh() {
        startLoad(20);
        QTRY_COMPARE(started_, kWindow);
        answerTheFirst(3);
        QTRY_COMPARE(started_ - store_->positionsLoaded(), kWindow);
        // Requests of devices 6 to 20 wait at the server: they are not in the next list.
        const auto ofTheEarlierList = [this] {
            const QList<qint64> out = server_->waiting();
            return std::any_of(out.begin(), out.end(),
                               [](qint64 id) { return id > PositionLoadServer::positionIdOf(5); });
        };
        QTRY_VERIFY(ofTheEarlierList());

        server_->fleetSize = 5;
        QCoro::Task<bool> relisted = store_->getDevices();
        // The list's request waits its turn behind the load's twelve: one answer lets it go.
        QVERIFY(server_->answer(server_->waiting().first()));
        QVERIFY(await(std::move(relisted)));
        QCOMPARE(int(store_->devices().size()), 5);
        QVERIFY(store_->positions().isEmpty());
        QCOMPARE(store_->positionsToLoad(), 5);
        QTRY_VERIFY(!ofTheEarlierList());
        const qint64 failing = PositionLoadServer::positionIdOf(2);
        QTRY_VERIFY(server_->isWaiting(failing));
        QVERIFY(server_->answer(failing, Answer::serverError));
        server_->stopHolding();
        QTRY_VERIFY(!store_->positionsLoading());

        QCOMPARE(store_->positions().size(), 4);
        QVERIFY(!store_->getPosition(2));
        QCOMPARE(store_->getDeviceById(2)->statusColor, StatusColor::grey);
        for (qint64 device : {1, 3, 4, 5}) QVERIFY(store_->getPosition(device));
        QTRY_VERIFY(settled());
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
