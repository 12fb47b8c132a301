// The device store's load of the fleet's last positions after the device list, against a
// tracking server on 127.0.0.1 that keeps every position request until the test answers it, in
// the order the test chooses: every position in one request and merged in batches, the way by
// id when the server refuses that (a hundred ids a request, four at a time, an unknown id found
// by splitting), the live channel alone when it refuses both; which of a loaded and a live
// position the store keeps; the progress and failed answers; a stop in the middle (the
// requests on the wire called off, nothing merged after) and a server that no longer knows the
// session. Virtual time (no request's time limit runs), real HTTP, keyring and D-Bus.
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
#include "modules/devices/controllers/position_loader.h"
#include "modules/splash/splash_binding.h"
#include "position_load_server.h"
#include "record_fixtures.h"
#include "recording_peer.h"
#include "session_harness.h"
#include "test_program.h"

namespace {

// The home map as the device store sees it: every marker it was handed, in order.
class PositionLoadMap : public HomeMapLink {
public:
    std::vector<DeviceMarker> markers;
    int batches = 0;  // setMarkers calls

    QCoro::Task<bool> centerToDevice(PositionModel, double) override { co_return true; }
    void setMarker(const DeviceModel& device, const PositionModel& position) override {
        markers.push_back(getMarker(device, position));
    }
    void setMarkers(std::vector<DeviceMarker> batch) override {
        ++batches;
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
    static constexpr int kAtOnce = PositionLoader::kRequestsAtOnce;
    static constexpr int kIds = int(PositionLoader::kIdsPerRequest);
    static constexpr int kBatch = int(PositionLoader::kBatch);

public:
    // When the live channel brings the device's position.
    enum class LiveAt { beforeAsked, onTheWire, afterLoaded };
    Q_ENUM(LiveAt)
    // How the positions are asked for: all in one request, or by id (the server refuses the
    // first way).
    enum class Way { all, byId };
    Q_ENUM(Way)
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

    static QCoro::Task<void> noWait() { co_return; }

    // A request step of the HTTP client: counts the position requests it sends.
    void countRequest(const QNetworkRequest& request) {
        if (request.url().path() == QLatin1String("/api/positions")) ++started_;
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

    // The server refuses the request for every position: the load goes on by id, its first
    // request alone.
    void refuseEveryPosition() {
        server_->refuseAll = true;
        QTRY_VERIFY(server_->allWaiting());
        QVERIFY(server_->answerAll());
        QTRY_COMPARE(server_->waiting().size(), 1);
    }

    // Requests of the load wait at the server: the one for every position, or (when it was
    // refused) four by id after a first answered one. Returns the positions loaded so far.
    int requestsOnTheWire(Way way) {
        if (way == Way::all) {
            [&] { QTRY_VERIFY(server_->allWaiting()); }();
            return 0;
        }
        [&] {
            refuseEveryPosition();
            QVERIFY(server_->answerFirst());
            QTRY_COMPARE(store_->positions().size(), kIds);
            QTRY_COMPARE(server_->waiting().size(), kAtOnce);
        }();
        return kIds;
    }

    // The live channel's position of the device, at `fix`.
    void live(qint64 device, const QDateTime& fix) {
        store_->updatePositions({PositionModel::fromJson(
            PositionLoadServer::positionJson(PositionLoadServer::liveIdOf(device), device, fix,
                                             PositionLoadServer::liveLatitude(device)))});
    }

    // Every device of 1..size but `none` has its loaded position (`others` are not looked at).
    void checkLoaded(int size, const QSet<qint64>& none, const QSet<qint64>& others = {}) {
        for (qint64 device = 1; device <= size; ++device) {
            if (others.contains(device)) continue;
            const PositionModel* p = store_->getPosition(device);
            QVERIFY2(bool(p) != none.contains(device), qPrintable(QString::number(device)));
            if (p) QCOMPARE(p->id, PositionLoadServer::positionIdOf(device));
        }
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

    // The fleet's positions come in one request, read aside and merged a batch a turn: the
    // count bar and the map move once per batch, and the end comes once.
    void theFleetComesInOneRequestAndInBatches() {
        const int size = 2 * kBatch + 500;
        startLoad(size, 7);
        QCOMPARE(store_->positionsToLoad(), size - 1);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QList<int> loadedAtEachBatch;
        connect(store_.get(), &DevicesController::positionsChanged, this,
                [&] { loadedAtEachBatch << store_->positionsLoaded(); });
        QTRY_VERIFY(server_->allWaiting());
        QCOMPARE(store_->positionsLoaded(), 0);
        QVERIFY(server_->answerAll());
        QTRY_VERIFY(!store_->positionsLoading());

        QCOMPARE(server_->received, 1);
        QCOMPARE(started_, 1);
        QCOMPARE(loadedAtEachBatch, (QList<int>{kBatch, 2 * kBatch, size - 1}));
        QCOMPARE(map_->batches, 3);
        QCOMPARE(int(map_->markers.size()), size - 1);
        QCOMPARE(int(store_->positions().size()), size - 1);
        checkLoaded(size, {7});
        QCOMPARE(store_->getDeviceById(7)->statusColor, StatusColor::grey);
        QCOMPARE(store_->positionsLoaded(), size - 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!store_->positionsLiveOnly());
        QTRY_VERIFY(settled());
    }

    // The live channel brings every device's position before the reply of every position
    // (a server sends a new connection the last position of each): nothing is left to ask
    // for, the request is called off and the load ends; the live positions stay.
    void positionsThatAllCameLiveEndTheLoadEarly() {
        startLoad(30, 4);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QTRY_VERIFY(server_->allWaiting());
        std::vector<PositionModel> live;
        for (qint64 device = 1; device <= 30; ++device) {
            if (device == 4) continue;
            live.push_back(PositionModel::fromJson(PositionLoadServer::positionJson(
                PositionLoadServer::liveIdOf(device), device, utc(2024, 5, 1, 10, 0),
                PositionLoadServer::liveLatitude(device))));
        }
        store_->updatePositions(std::vector<PositionModel>(live.begin(), live.begin() + 10));
        QCOMPARE(store_->positionsLoaded(), 10);  // the bar counts them
        QVERIFY(store_->positionsLoading());
        store_->updatePositions(std::vector<PositionModel>(live.begin() + 10, live.end()));
        QTRY_VERIFY(!store_->positionsLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(store_->positionsLoaded(), 29);
        QTRY_VERIFY(server_->unansweredClosed());  // the request was called off
        QCOMPARE(server_->received, 1);
        for (qint64 device = 1; device <= 30; ++device) {
            if (device == 4) continue;
            QCOMPARE(store_->getPosition(device)->id, PositionLoadServer::liveIdOf(device));
        }
        QTRY_VERIFY(settled());
    }

    // A live position that came before the device was asked for saves its request; one that
    // came while the request was out is replaced only by a strictly newer loaded one; a loaded
    // one is always replaced by a live one. The home map shows what the store keeps. Both ways
    // of asking keep the rules.
    void theNewerSourceWins_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<LiveAt>("liveAt");
        QTest::addColumn<int>("loadedAfterLive");  // seconds from the live fix to the loaded one
        QTest::addColumn<bool>("liveWins");
        for (Way way : {Way::all, Way::byId}) {
            const char* w = way == Way::all ? "all at once" : "by id";
            if (way == Way::byId)
                QTest::addRow("%s, live before the request", w)
                    << way << LiveAt::beforeAsked << 60 << true;
            QTest::addRow("%s, live while asked, loaded older", w)
                << way << LiveAt::onTheWire << -60 << true;
            QTest::addRow("%s, live while asked, loaded as old", w)
                << way << LiveAt::onTheWire << 0 << true;
            QTest::addRow("%s, live while asked, loaded newer", w)
                << way << LiveAt::onTheWire << 1 << false;
            QTest::addRow("%s, loaded, then live newer", w)
                << way << LiveAt::afterLoaded << -60 << true;
            QTest::addRow("%s, loaded, then live older", w)
                << way << LiveAt::afterLoaded << 60 << true;
        }
    }
    void theNewerSourceWins() {
        QFETCH(Way, way);
        QFETCH(LiveAt, liveAt);
        QFETCH(int, loadedAfterLive);
        QFETCH(bool, liveWins);
        // 150 devices: by id, the first hundred are asked for first, device 120 after them.
        const int size = 150;
        const qint64 device = liveAt == LiveAt::beforeAsked ? 120 : 2;
        const qint64 positionId = PositionLoadServer::positionIdOf(device);
        const QDateTime liveFix = utc(2024, 5, 1, 10, 0);
        server_->fixes[device] = liveFix.addSecs(loadedAfterLive);
        startLoad(size);
        if (way == Way::byId)
            refuseEveryPosition();
        else
            QTRY_VERIFY(server_->allWaiting());
        const auto answerIt = [&] {
            return way == Way::all ? server_->answerAll() : server_->answer(positionId);
        };

        switch (liveAt) {
            case LiveAt::beforeAsked:
                QVERIFY(!server_->isWaiting(positionId));
                live(device, liveFix);
                break;
            case LiveAt::onTheWire:
                live(device, liveFix);
                QVERIFY(answerIt());
                QTRY_VERIFY(store_->positionsLoaded() > 0);
                break;
            case LiveAt::afterLoaded:
                QVERIFY(answerIt());
                QTRY_VERIFY(store_->getPosition(device));
                QCOMPARE(store_->getPosition(device)->id, positionId);
                live(device, liveFix);
                break;
        }
        server_->stopHolding();
        QTRY_VERIFY(!store_->positionsLoading());

        if (way == Way::byId)
            QCOMPARE(server_->asked.value(positionId), liveAt == LiveAt::beforeAsked ? 0 : 1);
        const PositionModel* kept = store_->getPosition(device);
        QVERIFY(kept);
        QCOMPARE(kept->id, liveWins ? PositionLoadServer::liveIdOf(device) : positionId);
        QCOMPARE(kept->fixTime, liveWins ? liveFix : server_->fixes[device]);
        const DeviceMarker* marker = map_->last(device);
        QVERIFY(marker);
        QCOMPARE(marker->latitude, liveWins ? PositionLoadServer::liveLatitude(device)
                                            : PositionLoadServer::loadedLatitude(device));
        // The rest of the fleet as loaded.
        for (qint64 other = 1; other <= size; ++other) {
            if (other == device) continue;
            QVERIFY(store_->getPosition(other));
            QCOMPARE(store_->getPosition(other)->id, PositionLoadServer::positionIdOf(other));
        }
    }

    // Refused the request for every position, the load asks by id: a hundred ids a request,
    // the first alone until the server has taken that form, then four at a time; every device
    // with a last position is asked for once, but the one the live channel served first.
    void byIdTheLoadAsksAHundredIdsFourRequestsAtATime() {
        const int size = 1000;
        startLoad(size, 7);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        refuseEveryPosition();
        QCOMPARE(server_->waiting().first().ids.size(), kIds);
        QTest::qWait(50);
        QCOMPARE(server_->waiting().size(), 1);  // alone until answered
        QVERIFY(server_->answerFirst());
        QTRY_COMPARE(server_->waiting().size(), kAtOnce);
        // Device 640 comes on the live channel before its turn.
        QVERIFY(!server_->isWaiting(PositionLoadServer::positionIdOf(640)));
        live(640, utc(2024, 5, 1, 10, 0));
        // Answered one at a time: the next request follows each answer.
        while (store_->positionsLoading()) {
            QTRY_VERIFY(!server_->waiting().isEmpty() || !store_->positionsLoading());
            if (!server_->waiting().isEmpty()) QVERIFY(server_->answerFirst());
        }

        QCOMPARE(server_->receivedAll, 1);
        QCOMPARE(server_->mostHeld, kAtOnce);
        int asked = 0;
        for (int n : server_->sizes) {
            QVERIFY(n >= 1 && n <= kIds);
            asked += n;
        }
        QCOMPARE(asked, size - 2);
        for (qint64 device = 1; device <= size; ++device) {
            const int expected = device == 7 || device == 640 ? 0 : 1;
            QCOMPARE(server_->asked.value(PositionLoadServer::positionIdOf(device)), expected);
        }
        checkLoaded(size, {7}, {640});
        QCOMPARE(store_->getPosition(640)->id, PositionLoadServer::liveIdOf(640));
        QCOMPARE(store_->positionsLoaded(), size - 1);
        QCOMPARE(finished.count(), 1);
        QTRY_VERIFY(settled());
    }

    // One id the server does not know refuses the whole request (a 400): the request is split
    // until that id is found, and only its device goes without a position.
    void anUnknownIdIsFoundBySplitting() {
        server_->unknownIds = {PositionLoadServer::positionIdOf(37)};
        server_->refuseAll = true;
        server_->holding = false;
        startLoad(250);
        QTRY_VERIFY(!store_->positionsLoading());
        checkLoaded(250, {37});
        QVERIFY(!store_->positionsLiveOnly());
        QCOMPARE(store_->positionsLoaded(), 250);
        QVERIFY(server_->asked.value(PositionLoadServer::positionIdOf(37)) > 1);
        QVERIFY2(server_->received < 25, qPrintable(QString::number(server_->received)));
        QTRY_VERIFY(settled());
    }

    // A server that refuses both ways (a user without reports): after a few requests the load
    // ends, the positions come from the live channel alone, and the home screen says so until
    // the dispatcher closes the notice.
    void whenBothWaysAreRefusedPositionsComeFromTheLiveChannel() {
        server_->refuseAll = true;
        server_->refuseById = true;
        server_->holding = false;
        startLoad(300);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QTRY_VERIFY(!store_->positionsLoading());
        QVERIFY(store_->positionsLiveOnly());
        QVERIFY(store_->liveOnlyNoticeShown());
        QCOMPARE(store_->positionLoadText(),
                 QStringLiteral("El servidor no permite pedir las posiciones: llegan por el canal "
                                "en vivo"));
        QVERIFY(store_->positions().isEmpty());
        QCOMPARE(finished.count(), 1);
        QVERIFY2(server_->received <= 10, qPrintable(QString::number(server_->received)));
        const int received = server_->received;
        live(5, utc(2024, 5, 1, 10, 0));
        QCOMPARE(store_->getPosition(5)->id, PositionLoadServer::liveIdOf(5));
        store_->closeLiveOnlyNotice();
        QVERIFY(!store_->liveOnlyNoticeShown());
        QVERIFY(store_->positionsLiveOnly());
        QTest::qWait(20);
        QCOMPARE(server_->received, received);
        QTRY_VERIFY(settled());
    }

    // The server redirects the position requests to another address (here a second loopback
    // host that records what reaches it): nothing goes there, not the session's cookie, and
    // the load ends without positions.
    void aLoadRedirectedElsewhereSendsNothingThere() {
        RecordingPeer elsewhere(QHostAddress("127.0.0.2"), 0);
        QVERIFY(elsewhere.isListening());
        server_->redirectTo = QStringLiteral("http://127.0.0.2:%1").arg(elsewhere.port());
        await(h_->store->write("Cookie", "JSESSIONID=s3cr3t"));
        QTest::ignoreMessage(QtWarningMsg, "Posiciones: el servidor no responde; la carga termina");
        startLoad(150);
        QTRY_VERIFY(!store_->positionsLoading());
        QVERIFY(store_->positions().isEmpty());
        QVERIFY(!store_->positionsLiveOnly());
        QCOMPARE(server_->received, 2);  // every position, then by id: each sent elsewhere
        QCOMPARE(elsewhere.connections, 0);
        QVERIFY(elsewhere.received.isEmpty());
        QTRY_VERIFY(settled());
    }

    // A reply for every position that brings none (an error, a missing page, a body that is
    // not a list) leads to asking by id; an empty list is a fleet without positions.
    void aFailedReplyForEveryPositionLeadsToAskingById_data() {
        QTest::addColumn<int>("answerKind");  // PositionLoadServer::Answer
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("byId");
        QTest::newRow("server error") << int(Answer::serverError) << QString() << true;
        QTest::newRow("not found") << int(Answer::notFound) << QString() << true;
        QTest::newRow("unreadable body")
            << int(Answer::unreadable) << QStringLiteral("^Posiciones ilegibles: Exception: ")
            << true;
        QTest::newRow("empty list") << int(Answer::emptyList) << QString() << false;
    }
    void aFailedReplyForEveryPositionLeadsToAskingById() {
        QFETCH(int, answerKind);
        QFETCH(QString, warning);
        QFETCH(bool, byId);
        startLoad(120, 3);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QTRY_VERIFY(server_->allWaiting());
        if (!warning.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        QVERIFY(server_->answerAll(Answer(answerKind)));
        server_->stopHolding();
        QTRY_VERIFY(!store_->positionsLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(store_->positionsLoaded(), 119);
        QCOMPARE(server_->received, byId ? 3 : 1);  // 100 ids, then 19
        if (byId)
            checkLoaded(120, {3});
        else
            QVERIFY(store_->positions().isEmpty());
    }

    // By id, the progress moves with each answer; a request that brings no position counts its
    // devices as done, and they have none. The end comes once.
    void progressCountsEveryAnswer_data() {
        QTest::addColumn<int>("answerKind");  // PositionLoadServer::Answer, for the second request
        QTest::addColumn<QString>("warning");
        QTest::newRow("positions") << int(Answer::position) << QString();
        QTest::newRow("server error") << int(Answer::serverError) << QString();
        QTest::newRow("not found") << int(Answer::notFound) << QString();
        QTest::newRow("unreadable body")
            << int(Answer::unreadable) << QStringLiteral("^Posiciones ilegibles: Exception: ");
        QTest::newRow("empty list") << int(Answer::emptyList) << QString();
    }
    void progressCountsEveryAnswer() {
        QFETCH(int, answerKind);
        QFETCH(QString, warning);
        const auto answer = Answer(answerKind);
        // Device 3 never reported: 249 positions to load, in requests of 100, 100 and 49.
        startLoad(250, 3);
        QSignalSpy changed(store_.get(), &DevicesController::positionLoadChanged);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QCOMPARE(store_->positionsToLoad(), 249);
        QCOMPARE(store_->positionLoadText(), QStringLiteral("Cargando posiciones: 0 de 249"));
        refuseEveryPosition();
        QVERIFY(server_->answerFirst());
        QTRY_COMPARE(store_->positionsLoaded(), 100);
        QCOMPARE(store_->positionLoadText(), QStringLiteral("Cargando posiciones: 100 de 249"));
        QTRY_COMPARE(server_->waiting().size(), 2);
        const qint64 second = PositionLoadServer::positionIdOf(150);
        if (!warning.isEmpty()) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        const qsizetype notified = changed.count();
        QVERIFY(server_->answer(second, answer));
        QTRY_COMPARE(store_->positionsLoaded(), 200);
        // The count moves as the answer is taken; the signal follows at the end of that turn.
        QTRY_VERIFY(changed.count() > notified);
        QVERIFY(store_->positionsLoading());
        QCOMPARE(finished.count(), 0);
        QVERIFY(server_->answerFirst());
        QTRY_VERIFY(!store_->positionsLoading());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(store_->positionsLoaded(), 249);
        QCOMPARE(store_->positionLoadText(), QStringLiteral("Cargando posiciones: 249 de 249"));
        const bool placed = answer == Answer::position;
        QSet<qint64> none{3};
        if (!placed)
            for (qint64 d = 102; d <= 201; ++d) none.insert(d);
        checkLoaded(250, none);
        QCOMPARE(server_->received, 4);
        QTRY_VERIFY(settled());
        QCOMPARE(finished.count(), 1);
    }

    // The load ends in the middle: the requests on the wire are called off at once (the server
    // sees their connections close), no later one is sent, the answers already on their way
    // are not merged, and no coroutine is left waiting.
    void aStopCallsOffWhatIsOnTheWire_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<Stop>("stop");
        for (Way way : {Way::all, Way::byId}) {
            const char* w = way == Way::all ? "all at once" : "by id";
            QTest::addRow("%s, stopped", w) << way << Stop::stopped;
            QTest::addRow("%s, store closed", w) << way << Stop::closed;
            QTest::addRow("%s, store destroyed", w) << way << Stop::destroyed;
            QTest::addRow("%s, signed out", w) << way << Stop::signedOut;
        }
    }
    void aStopCallsOffWhatIsOnTheWire() {
        QFETCH(Way, way);
        QFETCH(Stop, stop);
        startLoad(900);
        int loaded = requestsOnTheWire(way);
        if (QTest::currentTestFailed()) return;

        const QPointer<DevicesController> watch = store_.get();
        QSignalSpy merged(store_.get(), &DevicesController::positionsChanged);
        QSignalSpy changed(store_.get(), &DevicesController::positionLoadChanged);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        QSignalSpy lost(store_.get(), &DevicesController::sessionLost);
        std::size_t markers = map_->markers.size();
        // An answer written, not yet read by the client, as the load ends.
        QVERIFY(server_->answerFirst());
        const int unanswered = server_->unansweredCount();
        int startedAtStop = started_;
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
                // A load can hold every connection to the server: the sign-out calls it off
                // first, so its DELETE /api/session goes out at once and the virtual clock,
                // standing still, never reaches the DELETE's 5 s limit.
                auto auth = h_->container.find<AuthController>();
                auto signingOut = auth->logout();
                QVERIFY(!store_->positionsLoading());
                QTRY_COMPARE(server_->sessionsEnded, 1);
                QTRY_VERIFY(!auth->isLoading());
                await(std::move(signingOut));
                QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
                // The store is the next session's at once, and this one closes after the next
                // frame.
                QVERIFY(h_->container.find<DevicesController>() != store_);
                QVERIFY(!store_->isClosed());
                startedAtStop = started_;
                loaded = int(store_->positions().size());
                markers = map_->markers.size();
                merged.clear();
                h_->frame();
                QVERIFY(store_->isClosed());
                break;
            }
        }
        const qsizetype changesAtStop = changed.count();
        // A sign-out first tells the server (DELETE /api/session): the answer written above may
        // end the load before the sign-out returns. Nothing ends it after the stop.
        const qsizetype finishedAtStop = finished.count();
        if (stop != Stop::signedOut) QCOMPARE(finishedAtStop, 0);

        QTRY_VERIFY(server_->unansweredClosed());
        QVERIFY(way == Way::all || unanswered > 0);
        QTRY_VERIFY(settled());
        QCOMPARE(started_, startedAtStop);
        QCOMPARE(map_->markers.size(), markers);
        if (store_) {
            QVERIFY(!store_->positionsLoading());
            QCOMPARE(int(store_->positions().size()), loaded);
            QCOMPARE(merged.count(), 0);
            QCOMPARE(changed.count(), changesAtStop);
            QCOMPARE(finished.count(), finishedAtStop);
            QCOMPARE(lost.count(), 0);
        }
    }

    // A new device list while the load runs: the earlier load's request is called off, and the
    // fleet is the new list's, positions included (none is kept from the earlier one: a device
    // whose position cannot be had now has none).
    void aNewListStartsTheLoadAfresh() {
        startLoad(20);
        QTRY_VERIFY(server_->allWaiting());
        server_->fleetSize = 5;
        QVERIFY(await(store_->getDevices()));
        QCOMPARE(int(store_->devices().size()), 5);
        QVERIFY(store_->positions().isEmpty());
        QCOMPARE(store_->positionsToLoad(), 5);
        QTRY_COMPARE(server_->receivedAll, 2);
        QTRY_COMPARE(server_->waiting().size(), 1);  // the earlier request's connection closed
        server_->withoutPosition = 2;                // the new answer has no position for device 2
        QVERIFY(server_->answerAll());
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
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("refusals");
        QTest::newRow("the request for every position") << Way::all << 1;
        QTest::newRow("by id, one refusal") << Way::byId << 1;
        QTest::newRow("by id, two refusals at once") << Way::byId << 2;
    }
    void aRefusedSessionStopsTheLoad() {
        QFETCH(Way, way);
        QFETCH(int, refusals);
        startLoad(900);
        QSignalSpy lost(store_.get(), &DevicesController::sessionLost);
        QSignalSpy finished(store_.get(), &DevicesController::positionLoadFinished);
        const int loaded = requestsOnTheWire(way);
        if (QTest::currentTestFailed()) return;

        QTest::ignoreMessage(QtWarningMsg,
                             "Carga de posiciones detenida: el servidor no reconoce la sesión");
        const int startedAtRefusal = started_;
        for (int i = 0; i < refusals; ++i) QVERIFY(server_->answerFirst(Answer::sessionGone));
        QTRY_COMPARE(lost.count(), 1);
        QVERIFY(!store_->positionsLoading());

        QTRY_VERIFY(server_->unansweredClosed());
        QTRY_VERIFY(settled());
        QCOMPARE(lost.count(), 1);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(started_, startedAtRefusal);
        QCOMPARE(int(store_->positions().size()), loaded);
    }
};

VELMO_TEST_MAIN(TestPositionLoad)
#include "tst_position_load.moc"
