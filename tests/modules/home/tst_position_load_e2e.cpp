// The load of positions behind the home screen, end to end against fleetsim with
// --no-socket-snapshot (the live channel brings no position on connect, and no tick comes
// during the test, so every position comes by request): sign-in opens the home screen while the
// positions load, its bar counts them, every device with a last position gets it; and a 401 in
// the middle of the load stops it and asks for the password again over the screen. Virtual time,
// real screens offscreen, real network, keyring and D-Bus.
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

    // Signs in on the real screens (after signing out of the session before, if any) with
    // every position answer 200 ms late, and waits for the home screen.
    void signIn() {
        auto auth = h_->container.find<AuthController>();
        if (auth->loggedIn()) {
            await(auth->logout());
            h_->frame();
        }
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(
            control_->sendJson("POST", "/fleetsim/delay", {{"ms", 200}, {"path", "/api/positions"}})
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

        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 30000);
        h_->frame();
        QTRY_VERIFY(!findVisibleItem(root(), "positionLoadBar"));
        QCOMPARE(store()->positionsLoaded(), toLoad);
        for (const DeviceModel& device : store()->devices())
            QVERIFY2(bool(store()->getPosition(device.id)) == device.lastPositionId().has_value(),
                     qPrintable(device.name));
        // Each of them asked for once: the live channel brought none.
        QCOMPARE(int(store()->positions().size()), toLoad);
        QCOMPARE(positionRequests(), toLoad);
    }

    void aRefusedSessionDuringTheLoadAsksToSignInAgain() {
        signIn();
        auto auth = h_->container.find<AuthController>();
        const auto loading = store();
        const int toLoad = placeable();
        QTRY_VERIFY_WITH_TIMEOUT(loading->positionsLoaded() >= 3, 10000);
        QVERIFY(loading->positionsLoading());
        // The refused requests wait for the dialog; "Salir" calls the load off before they
        // come back, so the load never reports the lost session itself.
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/positions"}, {"status", 401}})
                     .status,
                 204);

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
        QVERIFY(store() != loading);
        QVERIFY(store()->devices().empty());
        QVERIFY(positionRequests() < toLoad);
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
