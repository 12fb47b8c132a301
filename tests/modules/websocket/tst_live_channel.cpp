#include <qcoro/qcorotask.h>
#include <QtTest>

#include "await.h"
#include "core/config/local_notifications.h"
#include "core/services/secure_store.h"
#include "data/models/status.h"
#include "data/utils/device_utils.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;

// The live channel against fleetsim: merges into the store, desktop notifications on the
// test's session bus, malformed messages, and reconnection in virtual time.
class TestLiveChannel : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    // cleanupTestCase() does not reset this, so the order of the members matters: they are
    // destroyed in reverse, the session before the server it talks to.
    std::unique_ptr<SessionHarness> h_;
    // Its list of calls is shared, so each test that reads the list clears it first.
    RecordingNotificationServer notifications_;

    std::shared_ptr<WebSocketController> live() {
        return h_->container.find<WebSocketController>();
    }
    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        QVERIFY(notifications_.own());
        server_ =
            std::make_unique<FleetsimProcess>(QStringList{"--rate", "50", "--tick-ms", "100"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-live-%1").arg(QCoreApplication::applicationPid()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
        auto auth = h_->container.find<AuthController>();
        await(auth->login(server_->account().email, server_->account().password));
        QVERIFY(auth->loggedIn());
        // The positions load behind the sign-in; the cases compare live ones with them.
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(live()->service().isConnected(), 10000);
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        notifications_.release();
    }

    void livePositionsMoveTheStoreAndRecolourDevices() {
        auto devices = store();
        QSignalSpy rows(devices->deviceList(), &QAbstractItemModel::dataChanged);
        // A copy, not a reference: the store goes on changing during the wait, and the old
        // contents are needed for the comparison.
        const auto before = devices->positions();
        QTRY_VERIFY_WITH_TIMEOUT(rows.count() > 0, 10000);
        // Each change names one row.
        for (const auto& args : rows) {
            QCOMPARE(args[0].toModelIndex().row(), args[1].toModelIndex().row());
        }
        bool moved = false;
        for (auto it = devices->positions().constBegin(); it != devices->positions().constEnd();
             ++it) {
            // A device counts as moved if its position has a new id, such as 41 before and 58
            // after. One that had no position before does not count.
            if (before.contains(it.key()) && before[it.key()].id != it->id) moved = true;
        }
        QVERIFY(moved);
        for (const auto& device : devices->devices()) {
            const PositionModel* p = devices->getPosition(device.id);
            // The colour kept in the device has to match one worked out afresh from its present
            // position, so a merge that left the colour stale would fail here.
            QCOMPARE(device.statusColor, getDeviceStatusColor(device, p));
        }
    }

    void anEventRaisesADesktopNotification() {
        ConsoleCapture console;
        auto devices = store();
        const DeviceModel device = devices->devices().front();
        LocalNotifications* local = h_->container.find<LocalNotifications>().get();
        QSignalSpy delivered(local, &LocalNotifications::delivered);
        QSignalSpy failedSpy(local, &LocalNotifications::failed);
        notifications_.calls.clear();

        const EventModel* earlier = devices->getLatestEventForDevice(device.id);
        const qint64 earlierId = earlier ? earlier->id : -1;
        TestHttpClient control(server_->baseUrl());
        // A type the event table of the records lacked: its notification is in Spanish.
        const auto reply =
            control.sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(device.id),
                             {{"type", "deviceOverspeed"}});
        QCOMPARE(reply.status, 204);

        const auto injected = [&] {
            const EventModel* e = devices->getLatestEventForDevice(device.id);
            return e && e->id != earlierId && e->type == "deviceOverspeed";
        };
        QTRY_VERIFY_WITH_TIMEOUT(injected(), 10000);
        const EventModel event = *devices->getLatestEventForDevice(device.id);
        const auto ours = [&] {
            for (const auto& args : delivered)
                if (args[0].toLongLong() == event.id) return true;
            return false;
        };
        QTRY_VERIFY2(ours(),
                     qPrintable(QStringLiteral("event %1, delivered %2, failed %3, calls %4")
                                    .arg(event.id)
                                    .arg(delivered.count())
                                    .arg(failedSpy.count())
                                    .arg(notifications_.calls.size())));
        const auto call =
            std::find_if(notifications_.calls.begin(), notifications_.calls.end(),
                         [&](const auto& c) { return c.summary.startsWith(device.name + ' '); });
        QVERIFY(call != notifications_.calls.end());
        QCOMPARE(call->summary, device.name + " Exceso de velocidad");
        QCOMPARE(call->body, event.eventTime.toLocalTime().toString("dd-MM-yyyy h:mm:ss AP"));
        // The console line keeps the type as received.
        QVERIFY(console.contains(
            QStringLiteral("Evento: deviceOverspeed en dispositivo %1").arg(device.id)));
    }

    // Two events of one device in one message: a notification for each, in order, and the
    // store keeps the second as the device's latest.
    void twoEventsOfOneDeviceInOneMessage() {
        auto devices = store();
        const DeviceModel device = devices->devices().back();
        notifications_.calls.clear();
        const auto event = [&](qint64 id, const char* type) {
            return QStringLiteral(R"({"id":%1,"type":"%2","deviceId":%3,"positionId":0,)"
                                  R"("eventTime":"2024-01-15T12:00:00Z","attributes":{}})")
                .arg(id)
                .arg(QLatin1String(type))
                .arg(device.id);
        };
        // The message is handled within this call. The store can be checked on the next line,
        // before the event loop lets any event of the fleet in, while the notifications cross the
        // bus and have to be awaited.
        live()->handleMessage(QStringLiteral(R"({"events":[%1,%2]})")
                                  .arg(event(900001, "ignitionOn"), event(900002, "ignitionOff")));
        QCOMPARE(devices->getLatestEventForDevice(device.id)->id, 900002);
        const auto ours = [&] {
            QStringList summaries;
            for (const auto& call : notifications_.calls)
                if (call.summary.startsWith(device.name + ' ')) summaries << call.summary;
            return summaries;
        };
        // The fleet's own events may follow; ours were sent first.
        QTRY_COMPARE_WITH_TIMEOUT(ours().mid(0, 2),
                                  (QStringList{device.name + " Dispositivo encendido",
                                               device.name + " Dispositivo apagado"}),
                                  10000);
    }

    void unreadableMessagesChangeNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("not json") << "{\"positions\": [";
        QTest::newRow("not an object") << "[1,2]";
        QTest::newRow("a list that is no list") << R"({"positions":{"id":1}})";
    }
    void unreadableMessagesChangeNothing() {
        QFETCH(QString, text);
        auto devices = store();
        QSignalSpy changes(devices.get(), &DevicesController::devicesChanged);
        QSignalSpy events(devices.get(), &DevicesController::latestEventsChanged);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ignorado"));
        live()->handleMessage(text);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(events.count(), 0);
    }

    // A record that cannot be read is left out of its message, with a console line naming it;
    // the rest of the message is merged.
    void aRecordThatCannotBeReadIsLeftOut() {
        auto devices = store();
        QSignalSpy changes(devices.get(), &DevicesController::devicesChanged);
        QSignalSpy events(devices.get(), &DevicesController::latestEventsChanged);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^devices: se omite el elemento 0 \\(id 1\\): "
                                                "status: "));
        live()->handleMessage(
            R"({"devices":[{"id":1,"attributes":{},"groupId":0,"calendarId":0,"name":"X","uniqueId":"u","status":"parked","lastUpdate":null,"positionId":0,"phone":null,"model":null,"contact":null,"category":null,"disabled":false}],)"
            R"("events":[{"id":9,"type":"alarm","deviceId":1,"positionId":0,"eventTime":"2024-01-01T00:00:00.000+00:00","attributes":{"alarm":"vibration"}}]})");
        QTRY_COMPARE(events.count(), 1);
        QCOMPARE(devices->getLatestEventForDevice(1)->id, 9);
        QCOMPARE(changes.count(), 0);
    }

    void aMalformedMessageFromTheServerIsSkipped() {
        TestHttpClient control(server_->baseUrl());
        // A position with a fractional id: left out, and the next message is handled.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^positions: se omite el elemento 0: id: "));
        QCOMPARE(
            control.sendJson("POST", "/fleetsim/sockets/malformed", {{"kind", "record"}}).status,
            204);
        QSignalSpy positions(store().get(), &DevicesController::positionsChanged);
        const qint64 device = store()->devices().front().id;
        QCOMPARE(control
                     .sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(device),
                               {{"type", "ignitionOff"}})
                     .status,
                 204);
        QTRY_VERIFY_WITH_TIMEOUT(positions.count() > 0, 10000);
    }

    // Runs last: it stops the server.
    void reconnectsWithGrowingWaitsAndResetsAfterAMessage() {
        ConsoleCapture console;
        auto controller = live();
        auto& service = controller->service();
        // The controller's isConnected() follows the service's at its monitor tick, so it is read
        // only after 2 s have passed.
        h_->advance(2s);
        QVERIFY(controller->isConnected());

        // Dropped by the server: retried after 5 s, connected again, and the first message
        // puts the wait back to 5 s.
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(
            control.sendJson("POST", "/fleetsim/sockets/drop", nlohmann::ordered_json::object())
                .status,
            204);
        QTRY_VERIFY(console.contains("[WebSocketService] Intentando reconectar en 5 segundos..."));
        QVERIFY(!service.isConnected());
        h_->advance(2s);  // one monitor tick
        QVERIFY(!controller->isConnected());
        // Together with the 2 s above this makes up the 5 s announced, and the attempt starts. The
        // connection itself is then made in real time.
        h_->advance(3s);
        QTRY_VERIFY_WITH_TIMEOUT(service.isConnected(), 10000);
        // Without this reset the next failure would announce a longer wait than the 5 s expected
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(service.retrySeconds() == 5, 10000);
        h_->advance(2s);
        QVERIFY(controller->isConnected());

        // The server goes away: every attempt fails and the wait grows by 5 s.
        console.lines().clear();
        server_->stop();
        // The drop printed this same line, so the capture had to be emptied first for this to
        // prove a new attempt.
        QTRY_VERIFY(console.contains("[WebSocketService] Intentando reconectar en 5 segundos..."));
        h_->advance(2s);
        QVERIFY(!controller->isConnected());
        h_->advance(3s);
        QTRY_VERIFY(console.contains("[WebSocketService] Intentando reconectar en 10 segundos..."));
        // The first retry failed after 2 + 3 = 5 s, so the next is due 10 s later, and its failure
        // announces 15 s.
        h_->advance(10s);
        QTRY_VERIFY(console.contains("[WebSocketService] Intentando reconectar en 15 segundos..."));
        // One failure plans one retry; a second line would mean two attempts running side by side.
        QCOMPARE(console.count("[WebSocketService] Intentando reconectar en 10 segundos..."), 1);
        QVERIFY(std::any_of(console.lines().begin(), console.lines().end(), [](const QString& l) {
            return l.startsWith("[WebSocketService] Fallo al conectar: ");
        }));

        // Closing for good cancels the pending attempt.
        service.disconnect();
        // The pending attempt was due after 15 s. Had it survived the disconnect, its failure
        // would announce 20 s.
        h_->advance(60s);
        QCOMPARE(console.count("[WebSocketService] Intentando reconectar en 20 segundos..."), 0);
    }
};

// The tests work on controllers, the store and the bus, and use no window.
VELMO_TEST_GUILESS_MAIN(TestLiveChannel)
#include "tst_live_channel.moc"
