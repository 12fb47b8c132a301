#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QtTest>

#include "core/config/local_notifications.h"
#include "records/models/event_model.h"
#include "store_fixture.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

namespace {

// A notification server on the test's session bus: answers Notify like a desktop and keeps
// the actions and hints of each call.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint id;
        QString summary;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;
    uint nextId = 300;

public slots:
    // The parameter types and their order form the D-Bus signature of the call, so they must stay
    // as they are even where a value is unused. A nonzero replacesId is handed back unchanged;
    // otherwise the first new id is 301.
    Q_SCRIPTABLE uint Notify(const QString&, uint replacesId, const QString&,
                             const QString& summary, const QString&, const QStringList& actions,
                             const QVariantMap& hints, int) {
        const uint id = replacesId != 0 ? replacesId : ++nextId;
        calls << Call{id, summary, actions, hints};
        return id;
    }

signals:
    // What a desktop sends when the user clicks a notification.
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& action);
};

EventModel liveEvent(qint64 id, qint64 deviceId, const QString& type, int minute = 0) {
    EventModel e;
    e.id = id;
    e.type = type;
    e.deviceId = deviceId;
    e.positionId = 0;
    e.eventTime = QDateTime(QDate(2024, 1, 15), QTime(11, minute, 5), Qt::UTC);
    return e;
}

// Sends the signal as a raw message, so a test can also name an id that the server never gave out.
// A failed QVERIFY marks the test as failed but returns only from this helper; the caller goes on.
void click(uint serverId, const QString& action = "default") {
    QVERIFY(QDBusConnection::sessionBus().send(
        QDBusMessage::createSignal(LocalNotifications::kPath, LocalNotifications::kInterface,
                                   "ActionInvoked")
        << serverId << action));
}

}  // namespace

// Live events as the device store takes them: the desktop notification that leads to the
// device, and the recent-events list of the home screen.
class TestLiveEvents : public QObject {
    Q_OBJECT

    NotificationServer server_;

private slots:
    // The object is registered before the service name, so whoever sees the name also finds the
    // object behind it. Registering the name fails if another process on this bus, such as a real
    // desktop, already owns it.
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session (run through scripts/test)");
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerObject(
            LocalNotifications::kPath, &server_,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
        QVERIFY(bus.registerService(LocalNotifications::kService));
    }
    void cleanupTestCase() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(LocalNotifications::kService);
        bus.unregisterObject(LocalNotifications::kPath);
    }
    // The tests read calls from index 0, so entries of an earlier test must go. nextId is not
    // reset, which keeps new ids distinct over the whole run.
    void init() { server_.calls.clear(); }

    void clickingAnEventNotificationSelectsItsDevice() {
        StoreFixture fixture(true);
        fixture.loadFleet();
        auto notifications = fixture.container().find<LocalNotifications>();
        QSignalSpy delivered(notifications.get(), &LocalNotifications::delivered);
        fixture.store().updateEvents({liveEvent(900, 3, "ignitionOn"), liveEvent(901, 1, "alarm"),
                                      liveEvent(902, 42, "deviceOnline")});
        QTRY_COMPARE(delivered.count(), 3);
        QCOMPARE(server_.calls.size(), 3);
        const auto& auto1 = server_.calls[0];
        QCOMPARE(auto1.summary, QStringLiteral("Auto 1 Dispositivo encendido"));
        QCOMPARE(auto1.actions.value(0), QStringLiteral("default"));
        QCOMPARE(auto1.hints.value(LocalNotifications::kDeviceHint).toLongLong(), 3);
        QVERIFY(!fixture.store().hasSelection());

        QSignalSpy activated(notifications.get(), &LocalNotifications::deviceActivated);
        click(auto1.id);
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(fixture.store().selectedDeviceId(), 3);

        // Another action of the notification, and a notification of someone else: nothing.
        click(server_.calls[1].id, "other");
        click(12345);
        // A device that is gone (never in the store): nothing selected, nothing broken.
        click(server_.calls[2].id);
        // Signals from one sender arrive in order, so once the click for device 42 is counted, the
        // two before it have been handled as well. A count of 2, not 4, shows that they activated
        // nothing.
        QTRY_COMPARE(activated.count(), 2);
        QCOMPARE(activated[1][0].toLongLong(), 42);
        QCOMPARE(fixture.store().selectedDeviceId(), 3);

        // The same notification that got the "other" action still answers to its default one.
        click(server_.calls[1].id);
        QTRY_COMPARE(fixture.store().selectedDeviceId(), 1);
    }

    void aNotificationWithoutDeviceOffersNoAction() {
        LocalNotifications notifications;
        notifications.initializeLocalNotificaitons("Velmo");
        QSignalSpy delivered(&notifications, &LocalNotifications::delivered);
        QSignalSpy activated(&notifications, &LocalNotifications::deviceActivated);
        notifications.showLocalNotification(1, QString("push"), QString("body"), QString("{}"));
        // Wait for the delivery first: until the call has crossed the bus, calls may be empty and
        // index 0 out of range.
        QTRY_COMPARE(delivered.count(), 1);
        QVERIFY(server_.calls[0].actions.isEmpty());
        QVERIFY(!server_.calls[0].hints.contains(LocalNotifications::kDeviceHint));
        click(server_.calls[0].id);
        // A later delivered notification proves the click was handled before it.
        notifications.showLocalNotification(2, QString("x"), QString("y"));
        QTRY_COMPARE(delivered.count(), 2);
        QCOMPARE(activated.count(), 0);
    }

    void recentEventsAreNewestFirstCappedAndSeenOnOpen() {
        StoreFixture fixture;
        fixture.loadFleet();
        RecentEventsModel* recent = fixture.store().recentEvents();
        QAbstractItemModelTester tester(recent,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        fixture.store().updateEvents(
            {liveEvent(1, 1, "ignitionOn", 1), liveEvent(2, 3, "alarm", 2)});
        QCOMPARE(recent->count(), 2);
        QCOMPARE(recent->unseenCount(), 2);
        const auto at = [&](int row, int role) {
            return recent->data(recent->index(row, 0), role);
        };
        QCOMPARE(at(0, RecentEventsModel::DeviceNameRole).toString(), QStringLiteral("Auto 1"));
        QCOMPARE(at(0, RecentEventsModel::EventTextRole).toString(), QStringLiteral("Alarma"));
        QCOMPARE(at(0, RecentEventsModel::DeviceIdRole).toLongLong(), 3);
        QCOMPARE(at(1, RecentEventsModel::DeviceNameRole).toString(), QStringLiteral("Camión 3"));
        QVERIFY(at(1, RecentEventsModel::TimeTextRole).toString().startsWith("15-01-2024"));

        recent->markSeen();
        QCOMPARE(recent->unseenCount(), 0);
        // These events carry 11:00:05, earlier than the 11:01:05 and 11:02:05 of the first two,
        // yet they have to end up above them and push them out. The list therefore does not sort
        // by event time. Dropping the two seen entries must not lower the unseen count either.
        for (int i = 0; i < RecentEventsModel::kCapacity; ++i)
            fixture.store().updateEvents({liveEvent(100 + i, 42, "deviceOnline")});
        QCOMPARE(recent->count(), RecentEventsModel::kCapacity);
        QCOMPARE(recent->unseenCount(), RecentEventsModel::kCapacity);
        // The newest on top, the two oldest gone; a device not in the store keeps its number.
        QCOMPARE(at(0, RecentEventsModel::EventIdRole).toLongLong(),
                 100 + RecentEventsModel::kCapacity - 1);
        QCOMPARE(at(RecentEventsModel::kCapacity - 1, RecentEventsModel::EventIdRole).toLongLong(),
                 100);
        QCOMPARE(at(0, RecentEventsModel::DeviceNameRole).toString(),
                 QStringLiteral("Dispositivo 42"));
        recent->markSeen();
        QCOMPARE(recent->unseenCount(), 0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestLiveEvents)
#include "tst_live_events.moc"
