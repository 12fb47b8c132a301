#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "core/services/desktop_messaging_client.h"
#include "core/services/push_notification_service.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

namespace {

// A messaging client the test drives: it starts, reports a permission state and delivers the
// messages the test hands it.
class InTestMessagingClient : public MessagingClient {
public:
    PermissionState state = PermissionState::authorized;
    int initialised = 0;
    // Empty until the service calls listen(), so deliver() may only be used after push.init().
    MessageHandler handler;

    // Neither coroutine of this client suspends, so both tasks are complete when they are
    // returned.
    QCoro::Task<bool> initialise() override {
        ++initialised;
        co_return true;
    }
    QString unavailableReason() const override { return {}; }
    QCoro::Task<PermissionState> permissionState() override { co_return state; }
    void listen(MessageHandler h) override { handler = std::move(h); }
    void deliver(const Json& message) { handler(message); }
};

// A messaging client whose start, or whose permission answer, waits until release().
class HeldMessagingClient : public QObject, public MessagingClient {
    Q_OBJECT
public:
    HeldMessagingClient(bool holdStart, std::shared_ptr<int> listened)
        : holdStart_(holdStart), listened_(std::move(listened)) {}

    QCoro::Task<bool> initialise() override {
        if (holdStart_) co_await qCoro(this, &HeldMessagingClient::released);
        co_return true;
    }
    QString unavailableReason() const override { return {}; }
    QCoro::Task<PermissionState> permissionState() override {
        if (!holdStart_) co_await qCoro(this, &HeldMessagingClient::released);
        co_return PermissionState::authorized;
    }
    void listen(MessageHandler) override { ++*listened_; }
    void release() { emit released(); }

signals:
    void released();

private:
    bool holdStart_;
    std::shared_ptr<int> listened_;
};

// A notification server on the test's session bus that records what it is asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replacesId;
        QString summary;
        QString body;
        QString data;
    };
    QList<Call> calls;
    uint nextId = 70;

public slots:
    // The parameter types, unnamed ones included, make up the D-Bus signature of the standard
    // Notify call (susssasa{sv}i); changing one of them would stop callers from reaching this
    // slot.
    Q_SCRIPTABLE uint Notify(const QString&, uint replacesId, const QString&,
                             const QString& summary, const QString& body, const QStringList&,
                             const QVariantMap& hints, int) {
        calls << Call{replacesId, summary, body,
                      hints.value(LocalNotifications::kDataHint).toString()};
        // As the notification specification has it, 0 asks for a new notification and another
        // number replaces that one and keeps its id. The first new id is 71; a later call with
        // replacesId 71 gets 71 back.
        return replacesId != 0 ? replacesId : ++nextId;
    }
};

}  // namespace

class TestPushNotificationService : public QObject {
    Q_OBJECT

    NotificationServer server_;

private slots:
    void initTestCase() {
        // A skip in initTestCase skips the whole class, so the tests below need no check of their
        // own.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session (run through scripts/test)");
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(LocalNotifications::kPath, &server_,
                                   QDBusConnection::ExportScriptableSlots));
        QVERIFY(bus.registerService(LocalNotifications::kService));
    }
    void cleanupTestCase() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(LocalNotifications::kService);
        bus.unregisterObject(LocalNotifications::kPath);
    }
    // Only the calls are cleared. nextId runs on from row to row, which is why the tests compare
    // ids with those delivered and not with a fixed 71.
    void init() { server_.calls.clear(); }

    // The service destroyed while one of its start's waits is out: once the wait ends nothing
    // runs on it (under asan a late step would be a use after free), and it listens to nothing.
    void aServiceDestroyedWhileItStartsIsLeftAlone_data() {
        QTest::addColumn<bool>("holdStart");
        QTest::newRow("while the client starts") << true;
        QTest::newRow("while it reads the permission") << false;
    }
    void aServiceDestroyedWhileItStartsIsLeftAlone() {
        QFETCH(bool, holdStart);
        ServiceContainer container;
        ManualScheduler scheduler;
        auto listened = std::make_shared<int>(0);
        auto owned = std::make_unique<HeldMessagingClient>(holdStart, listened);
        HeldMessagingClient* client = owned.get();
        auto push =
            std::make_unique<PushNotificationService>(container, scheduler, std::move(owned));
        QCoro::Task<void> task = push->init();
        QVERIFY(!task.isReady());
        push.reset();
        client->release();  // the waiting task still holds the client
        QTRY_VERIFY(task.isReady());
        QCOMPARE(*listened, 0);
    }

    void foregroundMessages_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("sent");  // ISO text; empty: the arrival time
        // "0:1712%abc" loses its colon and percent sign and becomes "01712abc". The sent time is
        // in milliseconds since 1970: 1710000000000 is 16:00 UTC on 9 March 2024. The payload is
        // written without quotes around keys or values.
        QTest::newRow("id without colon and percent, one data entry")
            << QByteArray(R"({"messageId":"0:1712%abc","sentTime":1710000000000,)"
                          R"("data":{"type":"alarm"},)"
                          R"("notification":{"title":"Alarma","body":"Camión 3"}})")
            << "01712abc"
            << "Alarma"
            << "Camión 3"
            << "{type: alarm}"
            << "2024-03-09T16:00:00Z";
        // The notification object is empty but present, which is enough for the message to be
        // shown and kept. With no sentTime the model gets the arrival time.
        QTest::newRow("no title, body, data nor sent time")
            << QByteArray(R"({"messageId":"m:2","notification":{}})") << "m2"
            << ""
            << ""
            << "{}"
            << "";
        // Entries are joined with a comma and a space, and the number 7 appears as plain text. A
        // missing id becomes an empty one, and the message is still kept.
        QTest::newRow("two data entries, no id")
            << QByteArray(R"({"data":{"deviceId":7,"kind":"sos"},"notification":{"title":"t"}})")
            << ""
            << "t"
            << ""
            << "{deviceId: 7, kind: sos}"
            << "";
    }

    void foregroundMessages() {
        QFETCH(QByteArray, message);
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, payload);
        QFETCH(QString, sent);

        ServiceContainer container;
        ManualScheduler scheduler(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
        // The service reaches LocalNotifications through the container, so it has to be in there
        // before a message arrives. The container and the scheduler are declared before push and
        // therefore outlive it.
        auto notifications = container.putInstance<LocalNotifications>(
            [] { return std::make_shared<LocalNotifications>(); }, true);
        notifications->initializeLocalNotificaitons("Velmo");
        auto owned = std::make_unique<InTestMessagingClient>();
        // Ownership moves into push below; this pointer is good only as long as push lives.
        InTestMessagingClient* client = owned.get();
        PushNotificationService push(container, scheduler, std::move(owned));
        // Set up before init(), so that the one change of state made during start-up is counted.
        QSignalSpy state(&push, &PushNotificationService::permissionStateChanged);
        QCoro::waitFor(push.init());
        QCOMPARE(client->initialised, 1);
        QCOMPARE(state.count(), 1);
        QVERIFY(push.permissionState() == MessagingClient::PermissionState::authorized);
        QVERIFY(client->handler);

        QSignalSpy delivered(notifications.get(), &LocalNotifications::delivered);
        client->deliver(Json::parse(R"({"messageId":"data-only","data":{"a":"b"}})"));
        client->deliver(Json::parse(message.toStdString()));
        // The same message again: a repeated id is not filtered out, so two models and two Notify
        // calls are expected.
        client->deliver(Json::parse(message.toStdString()));
        QTRY_COMPARE(delivered.count(), 2);

        // Data-only messages are neither shown nor kept; both others are, newest first.
        QCOMPARE(push.receivedMessages().size(), std::size_t(2));
        const PushNotificationModel& model = push.receivedMessages().front();
        QCOMPARE(model.id, id);
        QCOMPARE(model.title, title);
        QCOMPARE(model.body, body);
        // Nothing in this test advances the scheduler, so now() is still the moment at which the
        // message arrived, 12:00 UTC on 1 May 2024.
        const QDateTime expected =
            sent.isEmpty() ? scheduler.now() : QDateTime::fromString(sent, Qt::ISODate);
        QCOMPARE(model.sentDate, expected);
        // Both shown with id 1: the second replaces the first.
        QCOMPARE(delivered[0][0].toLongLong(), 1);
        QCOMPARE(delivered[1][0].toLongLong(), 1);
        QCOMPARE(server_.calls.size(), 2);
        // The delivered signal carries the app's own id first and the server's id second. If the
        // server gave 71 to the first notification, the second call must ask to replace 71.
        QCOMPARE(server_.calls[1].replacesId, delivered[0][1].toUInt());
        for (const auto& call : std::as_const(server_.calls)) {
            QCOMPARE(call.summary, title);
            QCOMPARE(call.body, body);
            QCOMPARE(call.data, payload);
        }
    }

    void anUnreadableMessageIsDropped() {
        ServiceContainer container;
        ManualScheduler scheduler;
        auto owned = std::make_unique<InTestMessagingClient>();
        InTestMessagingClient* client = owned.get();
        PushNotificationService push(container, scheduler, std::move(owned));
        QCoro::waitFor(push.init());
        // Has to be announced before the message is delivered. It also makes the test fail if the
        // warning never comes, so a silent drop would not pass.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Mensaje push ilegible"));
        // The id is a number where a string is expected. The notification part is in order, so the
        // message is not simply passed over as data-only.
        client->deliver(Json::parse(R"({"messageId":5,"notification":{"title":"t"}})"));
        QVERIFY(push.receivedMessages().empty());
    }

    void theDesktopStartsAtOnceAndChangesNothingElse() {
        ServiceContainer container;
        ManualScheduler scheduler;
        auto notifications = container.putInstance<LocalNotifications>(
            [] { return std::make_shared<LocalNotifications>(); }, true);
        PushNotificationService push(container, scheduler,
                                     std::make_unique<DesktopMessagingClient>());
        QTest::ignoreMessage(QtInfoMsg,
                             "Mensajes push no disponibles: el escritorio no ofrece un servicio "
                             "de mensajes push");
        // A QCoro task runs at once up to its first real suspension, so isReady() here shows that
        // nothing in init() had to wait.
        auto start = push.init();
        // Finished before the event loop ran once: start-up does not wait for it.
        QVERIFY(start.isReady());
        QVERIFY(!push.isAvailable());
        QVERIFY(push.permissionState() == MessagingClient::PermissionState::notAvailable);
        QVERIFY(push.receivedMessages().empty());
        // Gives anything queued during start-up the chance to run before the checks that nothing
        // was shown.
        QCoreApplication::processEvents();
        QCOMPARE(notifications->shownCount(), 0);
        QVERIFY(server_.calls.isEmpty());
        // Building and starting the service does not put it into the container; that is left to
        // whoever creates it.
        QVERIFY(!container.isRegistered<PushNotificationService>());
    }
};

VELMO_TEST_GUILESS_MAIN(TestPushNotificationService)
#include "tst_push_notification_service.moc"
