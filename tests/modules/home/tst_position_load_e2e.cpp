// The load of positions behind the home screen, end to end against fleetsim with
// --no-socket-snapshot (the live channel brings no position on connect, and no tick comes
// during the test, so every position comes by request): sign-in opens the home screen while the
// positions load, its bar says so, every device with a last position gets it in one request;
// when fleetsim refuses that request and the one by id, the bar says the positions come from
// the live channel alone; a device list that never comes leaves the home screen with
// "Reintentar" instead of an empty fleet; and a 401 during the load stops it and asks for the
// password again over the screen. Virtual time, real screens offscreen, real network, keyring
// and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include "core/routing/navigator.h"
#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

class TestPositionLoadE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<TestHttpClient> control_;
    std::unique_ptr<SessionHarness> h_;

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    QQuickItem* root() { return h_->window->contentItem(); }

    // The position requests fleetsim received since its log was last cleared.
    int positionRequests() {
        int n = 0;
        for (const auto& request : control_->get("/fleetsim/requests").json())
            if (request["method"] == "GET" && request["path"] == "/api/positions") ++n;
        return n;
    }
    // Devices with a last position: those the load asks for.
    int placeable() {
        int n = 0;
        for (const DeviceModel& device : store()->devices()) n += device.lastPositionId() ? 1 : 0;
        return n;
    }

    // Fleetsim refuses position requests of this form ("none": the request for every
    // position; "id": those by id) with a 400 and a trace, as a tracking server does.
    void refusePositions(const char* query) {
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/positions"},
                                 {"status", 400},
                                 {"query", query},
                                 {"body", "Operation restricted - SecurityException\n\tat ...\n"}})
                     .status,
                 204);
    }

    // Signs in on the real screens (after signing out of the session before, if any) with
    // every position answer `positionsLate` ms late, and waits for the home screen.
    void signIn(int positionsLate = 200) {
        auto auth = h_->container.find<AuthController>();
        if (auth->loggedIn()) {
            await(auth->logout());
            h_->frame();
        }
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/delay",
                                {{"ms", positionsLate}, {"path", "/api/positions"}})
                     .status,
                 204);
        QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204);
        auth->startLogin(server_->account().email, server_->account().password);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        h_->frame();
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        // No position moves and no tick comes while the test runs.
        server_ = std::make_unique<FleetsimProcess>(QStringList{
            "--devices", "60", "--rate", "0", "--tick-ms", "60000", "--no-socket-snapshot"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-load-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
    }

    void cleanup() {
        if (control_) QCOMPARE(control_->send("DELETE", "/fleetsim/faults").status, 204);
    }

    void cleanupTestCase() {
        if (h_) {
            // A load a failed case left running ends with the session's store.
            if (h_->container.isRegistered<DevicesController>()) store()->stopPositionLoad();
            await(h_->store->deleteAll());
        }
        h_.reset();
    }

    void theHomeScreenOpensWhileThePositionsArrive() {
        signIn();
        QVERIFY(store()->positionsLoading());
        const int toLoad = placeable();
        QVERIFY(toLoad > 0 && toLoad < int(store()->devices().size()));  // one never reported
        QCOMPARE(store()->positionsToLoad(), toLoad);

        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findVisibleItem(root(), "positionLoadBar")));
        QQuickItem* text = findVisibleItem(bar, "positionLoadText");
        QVERIFY(text);
        const QRegularExpression line(
            QStringLiteral("^Cargando posiciones: (\\d+) de %1$").arg(toLoad));
        QVERIFY2(line.match(text->property("text").toString()).hasMatch(),
                 qPrintable(text->property("text").toString()));
        QQuickItem* progress = findVisibleItem(bar, "positionLoadProgress");
        QVERIFY(progress);
        QCOMPARE(progress->property("to").toInt(), toLoad);
        QVERIFY(!findVisibleItem(bar, "retryDeviceList"));

        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 30000);
        h_->frame();
        QTRY_VERIFY(!findVisibleItem(root(), "positionLoadBar"));
        QCOMPARE(store()->positionsLoaded(), toLoad);
        for (const DeviceModel& device : store()->devices())
            QVERIFY2(bool(store()->getPosition(device.id)) == device.lastPositionId().has_value(),
                     qPrintable(device.name));
        // All of them in one request: the live channel brought none.
        QCOMPARE(int(store()->positions().size()), toLoad);
        QCOMPARE(positionRequests(), 1);
    }

    // fleetsim refuses the request for every position: they come by id. Refused that too (a
    // user without reports), the bar says they come from the live channel alone, until the
    // dispatcher closes it.
    void whenFleetsimRefusesEachFormTheBarSaysWhereThePositionsComeFrom_data() {
        QTest::addColumn<bool>("refuseById");
        QTest::newRow("every position refused") << false;
        QTest::newRow("by id refused too") << true;
    }
    void whenFleetsimRefusesEachFormTheBarSaysWhereThePositionsComeFrom() {
        QFETCH(bool, refuseById);
        refusePositions("none");
        if (refuseById) refusePositions("id");
        signIn();
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 30000);
        h_->frame();
        const int toLoad = placeable();
        if (!refuseById) {
            QCOMPARE(int(store()->positions().size()), toLoad);
            QCOMPARE(positionRequests(), 2);  // every position, refused; then all by id
            QTRY_VERIFY(!findVisibleItem(root(), "positionLoadBar"));
            return;
        }
        QVERIFY(store()->positions().isEmpty());
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findVisibleItem(root(), "positionLoadBar")));
        QQuickItem* text = findVisibleItem(bar, "positionLoadText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("El servidor no permite pedir las posiciones: llegan por el "
                                "canal en vivo"));
        QVERIFY(!findVisibleItem(bar, "positionLoadProgress"));
        QQuickItem* close = nullptr;
        QTRY_VERIFY((close = findVisibleItem(bar, "closeLiveOnlyNotice")));
        QVERIFY(QMetaObject::invokeMethod(close, "clicked"));
        h_->frame();
        QTRY_VERIFY(!findVisibleItem(root(), "positionLoadBar"));
        QVERIFY(store()->positionsLiveOnly());
        QVERIFY(positionRequests() <= 10);
    }

    // The device list does not come within its 30 s: the home screen opens with "No se pudo
    // cargar la lista de dispositivos" and "Reintentar", never an empty fleet as if it had
    // none; "Reintentar" asks again, and the fleet and its positions come.
    void aDeviceListThatNeverComesOffersToTryAgain() {
        auto auth = h_->container.find<AuthController>();
        if (auth->loggedIn()) {
            await(auth->logout());
            h_->frame();
        }
        QCOMPARE(
            control_
                ->sendJson("POST", "/fleetsim/delay", {{"ms", 120000}, {"path", "/api/devices"}})
                .status,
            204);
        QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^No se pudo cargar la lista de dispositivos: "
                                                "Connection timed out after 30 s$"));
        auth->startLogin(server_->account().email, server_->account().password);
        const auto asked = [this] {
            for (const auto& request : control_->get("/fleetsim/requests").json())
                if (request["path"] == "/api/devices") return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(asked(), 15000);
        h_->advance(std::chrono::milliseconds(30000));
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        h_->frame();
        QVERIFY(store()->deviceListFailed());
        QVERIFY(store()->devices().empty());
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findVisibleItem(root(), "positionLoadBar")));
        QQuickItem* text = findVisibleItem(bar, "positionLoadText");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(),
                 QStringLiteral("No se pudo cargar la lista de dispositivos"));
        QQuickItem* retry = nullptr;
        QTRY_VERIFY((retry = findVisibleItem(bar, "retryDeviceList")));
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Reintentar"));

        QCOMPARE(
            control_->sendJson("POST", "/fleetsim/delay", {{"ms", 0}, {"path", "/api/devices"}})
                .status,
            204);
        QVERIFY(QMetaObject::invokeMethod(retry, "clicked"));
        QTRY_VERIFY_WITH_TIMEOUT(!store()->devices().empty(), 15000);
        QVERIFY(!store()->deviceListFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 30000);
        QCOMPARE(int(store()->positions().size()), placeable());
        h_->frame();
        QTRY_VERIFY(!findVisibleItem(root(), "positionLoadBar"));
    }

    // A 401 answers the load after the home screen opened: the dialog of the lost session opens,
    // and once the dispatcher leaves, the store goes with its load.
    void aRefusedSessionDuringTheLoadAsksToSignInAgain() {
        auto auth = h_->container.find<AuthController>();
        // The refusal is written as the request comes, and goes out 1.5 s later: after sign-in
        // has reached the home screen.
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/positions"}, {"status", 401}, {"query", "none"}})
                     .status,
                 204);
        // The load may or may not report the refusal itself ("Carga de posiciones detenida"):
        // that depends on whether its reply is read before "Salir" calls it off.
        signIn(1500);
        const auto loading = store();
        QVERIFY(loading->positionsLoading());

        // The dialog of the lost session opens over the home screen; "Salir" signs out.
        QQuickItem* leave = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((leave = findVisibleItem(root(), "sessionLeaveButton")), 15000);
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/home"));
        QQuickItem* email = findVisibleItem(root(), "sessionEmailField");
        QVERIFY(email);
        QCOMPARE(email->property("text").toString(), server_->account().email);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(leave));
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/login"), 15000);
        QVERIFY(!auth->loggedIn());
        QCOMPARE(await(h_->store->read("Cookie")), std::optional<QString>());
        QTRY_VERIFY(!findVisibleItem(root(), "sessionLeaveButton"));
        // The session's store went with its load, before the end of it.
        h_->frame();
        QTRY_VERIFY(loading->isClosed());
        QVERIFY(!loading->positionsLoading());
        QVERIFY(loading->positions().isEmpty());
        QVERIFY(store() != loading);
        QVERIFY(store()->devices().empty());
        QCOMPARE(positionRequests(), 1);
    }

    // The 401 comes while sign-in still waits for the geofences: sign-in ends with the notice
    // at the login screen, never at the home screen with a stopped load.
    void aSessionRefusedBeforeSignInEndsNeverReachesHome() {
        auto auth = h_->container.find<AuthController>();
        if (auth->loggedIn()) {
            await(auth->logout());
            h_->frame();
        }
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        const int before = int(h_->allToasts().size());
        QCOMPARE(
            control_
                ->sendJson("POST", "/fleetsim/delay", {{"ms", 1500}, {"path", "/api/geofences"}})
                .status,
            204);
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/positions"}, {"status", 401}})
                     .status,
                 204);
        bool wentHome = false;
        QObject watch;
        connect(h_->navigator.get(), &Navigator::routesChanged, &watch, [&] {
            wentHome = wentHome || h_->navigator->currentRoute() == QLatin1String("/home");
        });
        QTest::ignoreMessage(QtWarningMsg,
                             "Carga de posiciones detenida: el servidor no reconoce la sesión");
        auth->startLogin(server_->account().email, server_->account().password);
        const QString notice =
            QStringLiteral("Error: La sesión ya no es válida: inicia sesión de nuevo");
        QTRY_VERIFY_WITH_TIMEOUT(h_->allToasts().mid(before).contains(notice), 15000);
        QTRY_VERIFY(!auth->isLoading());
        h_->frame();
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QVERIFY(!wentHome);
        QVERIFY(!auth->loggedIn());
        QCOMPARE(h_->allToasts().mid(before).count(notice), 1);
        QCOMPARE(await(h_->store->read("Cookie")), std::optional<QString>());
    }
};

VELMO_TEST_MAIN(TestPositionLoadE2e)
#include "tst_position_load_e2e.moc"
