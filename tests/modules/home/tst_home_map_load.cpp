// The home map's first camera while the fleet's positions load behind the home screen, against
// an in-test server that answers the load when the test says: the camera waits for the first
// positions (a few from the live channel, before the load's reply), and once the load is over
// the whole fleet is in view, whether the camera first moved on one position, on a few, or only
// after the load; unless the dispatcher moved the map meanwhile. Virtual time, real HTTP,
// keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickWindow>
#include <QtTest>
#include <memory>

#include "await.h"
#include "core/services/secure_store.h"
#include "map/map_view.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/devices/controllers/home_map_link.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/splash/splash_binding.h"
#include "position_load_server.h"
#include "session_harness.h"
#include "test_program.h"

using namespace std::chrono_literals;

class TestHomeMapLoad : public QObject {
    Q_OBJECT

public:
    // When the first camera's delay runs out.
    enum class CameraAt { afterFirstAnswers, afterTheLoad };
    Q_ENUM(CameraAt)

private:
    static constexpr int kFleet = 8;
    const QGeoCoordinate defaultCenter_{24.262996, -101.483663};

    std::unique_ptr<PositionLoadServer> server_;
    std::unique_ptr<SessionHarness> h_;
    std::shared_ptr<DevicesController> store_;
    std::shared_ptr<HomeMapController> home_;
    std::unique_ptr<QQuickWindow> window_;
    MapView* view_ = nullptr;

    // Every device's position is inside the map's 800 x 600.
    bool fleetInView() const {
        for (qint64 device = 1; device <= kFleet; ++device) {
            const QPointF p = view_->coordinateToScreen(QGeoCoordinate(
                PositionLoadServer::loadedLatitude(device), PositionLoadServer::kLongitude));
            if (!QRectF(0, 0, 800, 600).contains(p)) return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
    }

    void init() {
        static int run = 0;
        server_ = std::make_unique<PositionLoadServer>();
        server_->fleetSize = kFleet;
        h_ = std::make_unique<SessionHarness>(server_->base(),
                                              QStringLiteral("velmo-home-map-load-%1-%2")
                                                  .arg(QCoreApplication::applicationPid())
                                                  .arg(++run));
        ServiceContainer& c = h_->container;
        SplashBinding().dependencies(c);
        // The home route's map, as its binding registers it.
        c.lazyPut<HomeMapController>([&c] { return std::make_shared<HomeMapController>(c); });
        c.lazyPut<HomeMapLink>(
            [&c]() -> std::shared_ptr<HomeMapLink> { return c.find<HomeMapController>(); });
        store_ = c.find<DevicesController>();
        home_ = c.find<HomeMapController>();
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(800, 600);
        view_ = new MapView(window_->contentItem());
        view_->setSize(QSizeF(800, 600));
        view_->moveTo(defaultCenter_, 5);
        view_->setController(home_->mapController());
        window_->show();
    }

    void cleanup() {
        if (server_) server_->stopHolding();
        if (store_ && !QTest::qWaitFor([this] { return !store_->positionsLoading(); }))
            qWarning("the load still runs after the case");
        delete view_;
        view_ = nullptr;
        if (h_) {
            h_->container.remove<HomeMapLink>(true);
            h_->container.remove<HomeMapController>(true);
        }
        home_.reset();
        store_.reset();
        if (h_) await(h_->store->deleteAll());
        h_.reset();
        window_.reset();
        server_.reset();
    }

    void theFleetIsInViewOnceTheLoadEnds_data() {
        QTest::addColumn<int>("first");  // positions answered before the camera's delay runs out
        QTest::addColumn<CameraAt>("cameraAt");
        QTest::addColumn<bool>("dispatcherMoves");
        QTest::newRow("camera on the first position") << 1 << CameraAt::afterFirstAnswers << false;
        QTest::newRow("camera on the first three") << 3 << CameraAt::afterFirstAnswers << false;
        QTest::newRow("camera after the load") << 1 << CameraAt::afterTheLoad << false;
        QTest::newRow("the dispatcher moved the map") << 3 << CameraAt::afterFirstAnswers << true;
    }
    void theFleetIsInViewOnceTheLoadEnds() {
        QFETCH(int, first);
        QFETCH(CameraAt, cameraAt);
        QFETCH(bool, dispatcherMoves);
        QVERIFY(await(store_->getDevices()));
        QVERIFY(store_->positionsLoading());
        // The map is ready before any position: its camera waits for them.
        home_->initAnimatedMapController();
        h_->advance(10ms);
        QCOMPARE(view_->center(), defaultCenter_);
        QCOMPARE(view_->zoom(), 5.0);

        // The live channel brings the first positions (older than the load's) while the load's
        // request waits at the server.
        QTRY_VERIFY(server_->allWaiting());
        std::vector<PositionModel> live;
        for (qint64 device = 1; device <= first; ++device) {
            live.push_back(PositionModel::fromJson(
                PositionLoadServer::positionJson(PositionLoadServer::liveIdOf(device), device,
                                                 PositionLoadServer::defaultFix().addSecs(-60),
                                                 PositionLoadServer::loadedLatitude(device))));
        }
        store_->updatePositions(std::move(live));
        QTRY_COMPARE(home_->markerModel().rowCount(), first);
        const QGeoCoordinate moved(30.0, -110.0);
        if (cameraAt == CameraAt::afterFirstAnswers) {
            h_->advance(5ms);
            QVERIFY(view_->zoom() > 5.0);
            if (dispatcherMoves) view_->moveTo(moved, 9);
        }
        server_->stopHolding();
        QTRY_VERIFY(!store_->positionsLoading());
        QCOMPARE(home_->markerModel().rowCount(), kFleet);
        if (cameraAt == CameraAt::afterTheLoad) h_->advance(5ms);

        if (dispatcherMoves) {
            QCOMPARE(view_->center(), moved);
            QCOMPARE(view_->zoom(), 9.0);
        } else {
            QVERIFY2(fleetInView(), qPrintable(QStringLiteral("zoom %1").arg(view_->zoom())));
        }
    }
};

VELMO_TEST_MAIN(TestHomeMapLoad)
#include "tst_home_map_load.moc"
