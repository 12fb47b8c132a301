// The live channel of a production-like server end to end: fleetsim with a mixed fleet
// (phones, three vehicle tracker families, personal trackers), whose time the test moves with
// Velmo's, reached through a relay that can go silent. Every device gets its marker from the
// first message of the live channel; over a minute Velmo sends the server nothing but JSON
// (its keep-alive is a ping frame); a link gone silent is noticed by the missing pong; a device
// list with devices that cannot be read keeps the others and says how many were left out.
#include <QDBusConnection>
#include <QSignalSpy>
#include <QtTest>
#include <set>

#include "await.h"
#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "session_harness.h"
#include "tcp_relay.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;

class TestMixedFleetE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<TcpRelay> relay_;
    std::unique_ptr<TestHttpClient> control_;
    std::unique_ptr<SessionHarness> h_;

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    std::shared_ptr<WebSocketController> live() {
        return h_->container.find<WebSocketController>();
    }
    nlohmann::ordered_json state() { return control_->get("/fleetsim/state").json(); }

    // Velmo's clock and fleetsim's go on together.
    void advanceBoth(std::chrono::milliseconds by) {
        h_->advance(by);
        QCOMPARE(control_->sendJson("POST", "/fleetsim/clock", {{"advanceMs", qint64(by.count())}})
                     .status,
                 204);
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        // Nothing moves on its own: the fleet's time is the test's.
        server_ = std::make_unique<FleetsimProcess>(
            QStringList{"--devices", "30", "--seed", "4", "--rate", "0", "--tick-ms", "60000"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        relay_ = std::make_unique<TcpRelay>(quint16(server_->baseUrl().port()));
        h_ = std::make_unique<SessionHarness>(
            relay_->url(QStringLiteral("http")),
            QStringLiteral("velmo-mixed-%1").arg(QCoreApplication::applicationPid()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
    }

    // The last positions are asked for by id after sign-in; here the server refuses every
    // such request, so every position comes from the live channel's first message, whatever
    // its tracker writes.
    void everyDeviceOfAMixedFleetGetsItsMarkerFromTheSnapshot() {
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/positions"}, {"status", 500}})
                     .status,
                 204);
        auto auth = h_->container.find<AuthController>();
        await(auth->login(server_->account().email, server_->account().password));
        QVERIFY(auth->loggedIn());
        QTRY_VERIFY_WITH_TIMEOUT(live()->service().isConnected(), 10000);
        auto devices = store();
        std::set<qint64> placed;
        for (const DeviceModel& d : devices->devices())
            if (d.lastPositionId()) placed.insert(d.id);
        QVERIFY(placed.size() > 20);
        QCOMPARE(devices->devicesLeftOut(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(std::size_t(devices->positions().size()), placed.size(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!devices->positionsLoading(), 15000);
        std::set<QString> protocols;
        for (const PositionModel& p : devices->positions()) protocols.insert(p.protocol);
        QCOMPARE(protocols, (std::set<QString>{"gt06", "h02", "osmand", "teltonika", "watch"}));

        auto home = h_->container.find<HomeMapController>();
        std::set<qint64> marked;
        for (const DeviceMarker& m : home->markerModel().markers()) marked.insert(qint64(m.key));
        QCOMPARE(marked, placed);
        QCOMPARE(control_->send("DELETE", "/fleetsim/faults").status, 204);
    }

    // A minute of Velmo's time and the server's: Velmo's keep-alive goes out as ping frames,
    // the server's "{}" comes and is not handed on, and the server counts no text that is not
    // JSON.
    void theServerGetsNoTextButJsonOverAMinute() {
        ConsoleCapture console;
        auto& service = live()->service();
        QSignalSpy messages(&service, &WebSocketService::message);
        const int keepAlives = state().at("keepAlivesSent").get<int>();
        for (int i = 0; i < 12; ++i) {
            advanceBoth(5s);
            QTRY_VERIFY(!service.isAwaitingPong());
        }
        QVERIFY(service.isConnected());
        QVERIFY(console.count(QStringLiteral("[WebSocketService] Ping enviado")) >= 1);
        const auto after = state();
        QCOMPARE(after.at("nonJsonMessages").get<int>(), 0);
        QVERIFY(after.at("keepAlivesSent").get<int>() > keepAlives);
        QCOMPARE(after.at("connections").get<int>(), 1);
        for (const auto& args : messages) QVERIFY(args.front().toString() != QLatin1String("{}"));
    }

    // A device list with two devices that cannot be read: the others are stored, and the
    // home screen's line says how many were left out.
    void aDeviceListWithDevicesLeftOutSaysSo() {
        TestHttpClient api(server_->baseUrl());
        QCOMPARE(api.signIn(server_->account().email, server_->account().password).status, 200);
        nlohmann::ordered_json list = api.get("/api/devices").json();
        list[1]["status"] = "parked";
        list[4]["name"] = nullptr;
        QCOMPARE(control_
                     ->sendJson("POST", "/fleetsim/faults",
                                {{"path", "/api/devices"},
                                 {"status", 200},
                                 {"times", 1},
                                 {"body", list.dump()}})
                     .status,
                 204);
        auto devices = store();
        QSignalSpy changed(devices.get(), &DevicesController::devicesLeftOutChanged);
        QVERIFY(await(devices->getDevices()));
        QCOMPARE(devices->devices().size(), list.size() - 2);
        QCOMPARE(devices->devicesLeftOut(), 2);
        QCOMPARE(devices->devicesLeftOutText(),
                 QStringLiteral("2 dispositivos no se pudieron leer"));
        QCOMPARE(changed.count(), 1);
        devices->stopPositionLoad();
        // The next list reads whole: the line goes.
        QVERIFY(await(devices->getDevices()));
        QCOMPARE(devices->devicesLeftOut(), 0);
        QVERIFY(devices->devicesLeftOutText().isEmpty());
        devices->stopPositionLoad();
    }

    // Runs last: the relay's connections stay silent after it.
    // The network goes away without a word: the ping gets no pong, the connection counts as
    // lost 10 s later, and the next attempt connects again and gets the positions anew.
    void aSilentLinkIsNoticedByTheMissingPong() {
        ConsoleCapture console;
        auto controller = live();
        auto& service = controller->service();
        h_->advance(2s);
        QVERIFY(controller->isConnected());
        QTRY_VERIFY(!service.isAwaitingPong());  // a ping on its way has had its pong
        relay_->cut();
        // The next ping goes out within 10 s of silence.
        for (int second = 0; second < 10 && !service.isAwaitingPong(); ++second) h_->advance(1s);
        QVERIFY(service.isAwaitingPong());
        h_->advance(9s);
        QVERIFY(service.isConnected());
        h_->advance(1s);
        QVERIFY(!service.isConnected());
        QVERIFY(console.contains(QStringLiteral(
            "[WebSocketService] Sin respuesta al ping en 10 segundos: conexión perdida")));
        h_->advance(2s);
        QVERIFY(!controller->isConnected());  // the indicator says so within 2 s

        QSignalSpy messages(&service, &WebSocketService::message);
        h_->advance(3s);  // the first retry, 5 s after
        QTRY_VERIFY_WITH_TIMEOUT(service.isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 10000);
        QVERIFY(messages.front().front().toString().startsWith(QLatin1String("{\"positions\":[")));
        h_->advance(2s);
        QVERIFY(controller->isConnected());
    }
};

VELMO_TEST_GUILESS_MAIN(TestMixedFleetE2e)
#include "tst_mixed_fleet_e2e.moc"
