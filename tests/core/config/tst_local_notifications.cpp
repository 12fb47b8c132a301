#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QtTest>

#include "core/config/local_notifications.h"
#include "test_program.h"

namespace {

// A notification server on the test's session bus: it answers Notify like a desktop does and
// records every call.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replacesId;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QList<Call> calls;
    uint nextId = 40;

public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint replacesId, const QString& /*icon*/,
                             const QString& summary, const QString& body,
                             const QStringList& /*actions*/, const QVariantMap& hints,
                             int /*timeout*/) {
        calls << Call{app, replacesId, summary, body, hints};
        return replacesId != 0 ? replacesId : ++nextId;
    }
    Q_SCRIPTABLE QStringList GetCapabilities() { return {"body"}; }

signals:
    // What a desktop sends when the user dismisses a notification or it expires.
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
};

}  // namespace

class TestLocalNotifications : public QObject {
    Q_OBJECT

    NotificationServer server_;

    bool own() {
        auto bus = QDBusConnection::sessionBus();
        return bus.registerObject(LocalNotifications::kPath, &server_,
                                  QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(LocalNotifications::kService);
    }
    void release() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService(LocalNotifications::kService);
        bus.unregisterObject(LocalNotifications::kPath);
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a D-Bus session (run through scripts/test)");
    }

    void showingTheSameIdAgainReplacesTheNotification() {
        QVERIFY(own());
        LocalNotifications notifications;
        notifications.initializeLocalNotificaitons("Velmo");
        notifications.initializeLocalNotificaitons("Ignored");
        QSignalSpy delivered(&notifications, &LocalNotifications::delivered);

        notifications.showLocalNotification(1, QString("Camión 7 Encendido"), QString("body 1"),
                                            QString("{\"payload\":1}"));
        // Asked again before the server answered the first: it still replaces it.
        notifications.showLocalNotification(1, QString("Camión 7 Apagado"), QString("body 2"));
        notifications.showLocalNotification(2, std::nullopt, std::nullopt);
        QTRY_COMPARE(delivered.count(), 3);

        QCOMPARE(server_.calls.size(), 3);
        const auto& first = server_.calls[0];
        QCOMPARE(first.app, QStringLiteral("Velmo"));
        QCOMPARE(first.replacesId, 0u);
        QCOMPARE(first.summary, QStringLiteral("Camión 7 Encendido"));
        QCOMPARE(first.hints.value(LocalNotifications::kDataHint).toString(),
                 QStringLiteral("{\"payload\":1}"));
        const uint firstServerId = delivered[0][1].toUInt();
        const auto byId = [&](uint replaces) {
            for (const auto& c : server_.calls)
                if (c.replacesId == replaces) return c;
            return NotificationServer::Call{};
        };
        QCOMPARE(byId(firstServerId).summary, QStringLiteral("Camión 7 Apagado"));
        QVERIFY(!byId(firstServerId).hints.contains(LocalNotifications::kDataHint));
        const auto untitled = std::count_if(server_.calls.begin(), server_.calls.end(),
                                            [](const auto& c) { return c.summary.isEmpty(); });
        QCOMPARE(untitled, 1);  // no title: an empty summary
        release();
    }

    void aClosedNotificationIsForgotten() {
        QVERIFY(own());
        LocalNotifications notifications;
        notifications.initializeLocalNotificaitons("Velmo");
        QSignalSpy delivered(&notifications, &LocalNotifications::delivered);
        notifications.showLocalNotification(7, QString("a"), QString("b"));
        notifications.showLocalNotification(8, QString("c"), QString("d"));
        QTRY_COMPARE(delivered.count(), 2);
        QCOMPARE(notifications.shownCount(), 2);
        const uint closed = delivered[0][1].toUInt();
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.send(QDBusMessage::createSignal(LocalNotifications::kPath,
                                                    LocalNotifications::kInterface,
                                                    "NotificationClosed")
                         << closed << 2u));
        QTRY_COMPARE(notifications.shownCount(), 1);
        // The same id again makes a new notification instead of replacing a gone one.
        server_.calls.clear();
        notifications.showLocalNotification(7, QString("a2"), QString("b2"));
        QTRY_COMPARE(delivered.count(), 3);
        QCOMPARE(server_.calls.size(), 1);
        QCOMPARE(server_.calls[0].replacesId, 0u);
        release();
    }

    void aMissingServerIsReportedNotFatal() {
        release();
        LocalNotifications notifications;
        notifications.initializeLocalNotificaitons("Velmo");
        QSignalSpy failed(&notifications, &LocalNotifications::failed);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("notificación"));
        notifications.showLocalNotification(5, QString("t"), QString("b"));
        QTRY_COMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toLongLong(), 5);
    }
};

VELMO_TEST_GUILESS_MAIN(TestLocalNotifications)
#include "tst_local_notifications.moc"
