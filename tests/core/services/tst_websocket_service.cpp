// The live channel's client against a WebSocket server in the test, in virtual time: the first
// message a server sends with the handshake, the keep-alive's ping and pong, and the retry
// waits.
#include <qcoro/qcorotask.h>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtTest>

#include "await.h"
#include "core/services/secure_store.h"
#include "core/services/websocket_service.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/splash/splash_binding.h"
#include "modules/websocket/websocket_controller.h"
#include "session_harness.h"
#include "tcp_relay.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

// A live channel on 127.0.0.1: records what clients send and the Cookie of their opening;
// sends `greeting` to each client the moment its handshake is done.
class LiveServer : public QObject {
public:
    QStringList received;
    QList<QByteArray> cookies;
    QString greeting;
    QList<QWebSocket*> clients;

    LiveServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* client = server_.nextPendingConnection();
            client->setParent(this);
            clients << client;
            cookies << client->request().rawHeader("Cookie");
            connect(client, &QWebSocket::textMessageReceived, this,
                    [this](const QString& text) { received << text; });
            if (!greeting.isEmpty()) client->sendTextMessage(greeting);
        });
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1").arg(server_.serverPort()); }
    quint16 port() const { return server_.serverPort(); }
    QString httpUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }

private:
    QWebSocketServer server_{QStringLiteral("fleet"), QWebSocketServer::NonSecureMode};
};

// A message with one online device (id 7) and its position.
const char* kSnapshot =
    R"({"devices":[{"id":7,"attributes":{},"groupId":0,"calendarId":0,"name":"Camión 7",)"
    R"("uniqueId":"u7","status":"online","lastUpdate":null,"positionId":70,"phone":null,)"
    R"("model":null,"contact":null,"category":"truck","disabled":false}],)"
    R"("positions":[{"id":70,"attributes":{"ignition":true},"deviceId":7,"protocol":"osmand",)"
    R"("serverTime":"2024-01-15T11:59:00.000Z","deviceTime":"2024-01-15T11:59:00.000Z",)"
    R"("fixTime":"2024-01-15T11:59:00.000Z","outdated":false,"valid":true,"latitude":19.5,)"
    R"("longitude":-99.2,"altitude":0.0,"speed":10.0,"course":0.0,"address":null,)"
    R"("accuracy":0.0,"network":null}]})";

// The waits announced so far, in seconds, from the console lines.
QList<int> announcedWaits() {
    QList<int> waits;
    static const QRegularExpression line(QStringLiteral(
        "^\\[WebSocketService\\] Intentando reconectar en (\\d+) segundos\\.\\.\\.$"));
    for (const QString& l : ConsoleCapture::lines()) {
        const auto match = line.match(l);
        if (match.hasMatch()) waits << match.captured(1).toInt();
    }
    return waits;
}

}  // namespace

class TestWebSocketService : public QObject {
    Q_OBJECT

private slots:
    // The server sends its snapshot together with the handshake: the controller listens
    // before it opens, so the snapshot reaches the store.
    void theSnapshotSentWithTheHandshakeReachesTheStore() {
        LiveServer server;
        server.greeting = QString::fromUtf8(kSnapshot);
        SessionHarness h(server.httpUrl(),
                         QStringLiteral("velmo-socket-%1").arg(QCoreApplication::applicationPid()));
        SplashBinding().dependencies(h.container);
        await(h.store->write(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=live")));
        auto live = h.container.putInstance<WebSocketController>(
            [&] { return std::make_shared<WebSocketController>(h.container); }, true);
        auto devices = h.container.find<DevicesController>();

        QTRY_VERIFY_WITH_TIMEOUT(devices->getDeviceById(7) != nullptr, 10000);
        QVERIFY(live->service().isConnected());
        QCOMPARE(server.cookies, QList<QByteArray>{"JSESSIONID=live"});
        QVERIFY(devices->getPosition(7));
        QCOMPARE(devices->deviceList()->count(), 1);
        QCOMPARE(devices->deviceList()
                     ->data(devices->deviceList()->index(0), DeviceListModel::SpeedTextRole)
                     .toString(),
                 QStringLiteral("18.52 km/h"));
        h.container.remove<WebSocketController>(true);
        await(h.store->deleteAll());
    }

    // The keep-alive: a WebSocket ping frame (never a text) after 10 s without anything
    // received; the server's "{}" counts as something received and is not handed on; the pong
    // answers; a ping left without its pong for 10 s is a lost connection, reconnected.
    void keepAliveIsAPingFrameThatWantsItsPong() {
        LiveServer server;
        TcpRelay relay(server.port());
        ManualScheduler scheduler;
        ConsoleCapture console;
        WebSocketService service(scheduler);
        QSignalSpy messages(&service, &WebSocketService::message);
        await(service.connect(relay.url(QStringLiteral("ws")), QStringLiteral("c")));
        QVERIFY(service.isConnected());
        QTRY_COMPARE(server.clients.size(), 1);
        const auto sentSoFar = [&relay] {
            QTest::qWait(50);  // anything sent would have arrived
            return relay.clientBytes();
        };
        const qint64 opened = sentSoFar();

        scheduler.advance(5s);
        server.clients.front()->sendTextMessage(QStringLiteral(" { } "));
        server.clients.front()->sendTextMessage(QStringLiteral("{\"events\":[]}"));
        QTRY_COMPARE(messages.count(), 1);
        QCOMPARE(messages.front().front().toString(), QStringLiteral("{\"events\":[]}"));
        const qint64 heard = relay.serverBytes();
        scheduler.advance(9999ms);  // 10 s from the messages, not from the opening
        QCOMPARE(sentSoFar(), opened);
        scheduler.advance(1ms);
        QTRY_VERIFY(relay.clientBytes() > opened);
        QCOMPARE(relay.clientChunkStarts().back(), char(0x89));  // a masked ping frame
        QVERIFY(server.received.isEmpty());
        QVERIFY(console.contains(QStringLiteral("[WebSocketService] Ping enviado")));

        // The pong comes back: the connection stays, and the next ping follows the silence.
        QTRY_VERIFY(relay.serverBytes() > heard);
        const qint64 afterFirst = sentSoFar();
        const qint64 received = relay.serverBytes();
        scheduler.advance(10s);
        QVERIFY(service.isConnected());
        QTRY_VERIFY(relay.clientBytes() > afterFirst);
        QTRY_VERIFY(relay.serverBytes() > received);  // its pong

        // The link goes silent: the ping goes out, no pong comes, and 10 s later the
        // connection counts as lost.
        relay.cut();
        const qint64 beforeCut = sentSoFar();
        scheduler.advance(10s);
        QTRY_VERIFY(relay.clientBytes() > beforeCut);
        scheduler.advance(9999ms);
        QVERIFY(service.isConnected());
        scheduler.advance(1ms);
        QVERIFY(!service.isConnected());
        QVERIFY(console.contains(QStringLiteral(
            "[WebSocketService] Sin respuesta al ping en 10 segundos: conexión perdida")));
        QVERIFY(console.contains(
            QStringLiteral("[WebSocketService] Intentando reconectar en 5 segundos...")));
        QVERIFY(server.received.isEmpty());
        service.disconnect();
    }

    // Failed openings wait 5 s, then 5 s more each time, and never more than 30 s.
    void retryWaitsGrowToThirtySecondsAndStayThere() {
        quint16 port = 0;
        {
            QTcpServer probe;  // a port where nobody listens
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
        }
        ConsoleCapture console;
        ManualScheduler scheduler;
        WebSocketService service(scheduler);
        await(service.connect(QStringLiteral("ws://127.0.0.1:%1").arg(port), QStringLiteral("c")));
        const QList<int> expected{5, 10, 15, 20, 25, 30, 30, 30};
        for (int i = 1; i < expected.size(); ++i) {
            QTRY_COMPARE(announcedWaits().size(), i);
            scheduler.advance(std::chrono::seconds(expected[i - 1]));
        }
        QTRY_COMPARE(announcedWaits(), expected);
        service.disconnect();
    }

    // A message over the cap (here 64 KiB; 256 MiB in the application) is refused as its
    // frames come: the connection closes, the console says why, and it is opened again; a
    // message within the cap still comes through.
    void aMessageOverTheCapIsRefused() {
        LiveServer server;
        ConsoleCapture console;
        ManualScheduler scheduler;
        WebSocketService service(scheduler);
        service.setMaxMessageBytes(64 * 1024);
        QSignalSpy messages(&service, &WebSocketService::message);
        await(service.connect(server.url(), QStringLiteral("c")));
        QTRY_COMPARE(server.clients.size(), 1);
        server.clients.front()->sendTextMessage(QString(60 * 1024, u'a'));
        QTRY_COMPARE(messages.count(), 1);
        server.clients.front()->sendTextMessage(QString(70 * 1024, u'b'));
        QTRY_VERIFY(!service.isConnected());
        QCOMPARE(messages.count(), 1);
        QTRY_VERIFY(console.contains(QStringLiteral(
            "[WebSocketService] Mensaje rechazado: supera el tamaño permitido (0.0625 MiB)")));
        QTRY_VERIFY(!announcedWaits().isEmpty());
        scheduler.advance(5s);
        QTRY_COMPARE(server.clients.size(), 2);
        QTRY_VERIFY(service.isConnected());
        service.disconnect();
    }
};

VELMO_TEST_MAIN(TestWebSocketService)
#include "tst_websocket_service.moc"
