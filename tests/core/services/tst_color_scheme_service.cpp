/*
 * Checks how ColorSchemeService settles on dark or light: from the desktop's settings portal, from
 * the palette when no portal is there, and from an environment variable that outranks the portal.
 * FakePortal plays the portal in the same process: it answers Read with its scheme field and
 * broadcasts SettingChanged from change(). A test takes the portal's name first, then starts the
 * service and waits for settled before it looks at isDark(). Later changes are awaited through
 * darkChanged. The tests that use the bus skip themselves without a session bus.
 */
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

#include "core/services/color_scheme_service.h"
#include "test_program.h"

// A settings portal of the test's own on the session bus, under a name of its own, on a
// connection of its own (as the desktop's portal is another process).
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariant scheme = uint(1);  // what Read answers for the colour scheme
    // Qt keeps connections by name for the whole process, so "portal" allows one FakePortal at a
    // time; the destructor disconnects it to let the next test open a fresh one.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal");
    QString name =
        QStringLiteral("org.velmo.test.portal%1").arg(QCoreApplication::applicationPid());

    // The object goes up before the name, so whoever sees the name on the bus also finds the
    // object. Only Q_SCRIPTABLE slots are exported, which here means Read.
    bool own() {
        return bus.registerObject(ColorSchemeService::kPortalPath, this,
                                  QDBusConnection::ExportScriptableSlots) &&
               bus.registerService(name);
    }
    ~FakePortal() override {
        bus.unregisterService(name);
        QDBusConnection::disconnectFromBus("portal");
    }
    void change(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(ColorSchemeService::kPortalPath,
                                                         ColorSchemeService::kSettingsInterface,
                                                         QStringLiteral("SettingChanged"));
        // The QDBusVariant makes the third argument a D-Bus variant; without it the value would go
        // out as a bare uint or string and the signal's signature would differ.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus.send(signal);
    }

public slots:
    // As the portal's Read: the value wrapped in a variant inside the reply's variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key) {
        if (group != QLatin1String("org.freedesktop.appearance") ||
            key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(uint(0))));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }
};

class TestColorSchemeService : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function: the variable belongs to the process, and the override set by
    // one test would otherwise reach the next.
    void init() { qunsetenv("VELMO_COLOR_SCHEME"); }

    void followsThePortalAndItsChanges() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs scripts/test's D-Bus");
        FakePortal portal;
        QVERIFY(portal.own());
        ColorSchemeService scheme(QDBusConnection::sessionBus(), portal.name);
        QSignalSpy settled(&scheme, &ColorSchemeService::settled);
        scheme.start();
        QVERIFY(settled.wait());
        QVERIFY(scheme.isDark());

        QSignalSpy changed(&scheme, &ColorSchemeService::darkChanged);
        portal.change("org.freedesktop.appearance", "color-scheme", uint(2));
        QVERIFY(changed.wait());
        QVERIFY(!scheme.isDark());
        // Other settings, and values that are not numbers, change nothing.
        portal.change("org.freedesktop.appearance", "accent-color", uint(1));
        portal.change("org.freedesktop.appearance", "color-scheme", QStringLiteral("dark"));
        // Messages from one connection arrive in order, so once this change takes effect the two
        // ignored ones have been handled. The count of 2 is one change to light and one back to
        // dark.
        portal.change("org.freedesktop.appearance", "color-scheme", uint(1));
        QVERIFY(changed.wait());
        QCOMPARE(changed.count(), 2);
        QVERIFY(scheme.isDark());
    }

    void withoutAPortalThePaletteDecides() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs scripts/test's D-Bus");
        ColorSchemeService scheme(QDBusConnection::sessionBus(),
                                  QStringLiteral("org.velmo.test.nobody"));
        QSignalSpy settled(&scheme, &ColorSchemeService::settled);
        scheme.start();
        QVERIFY(settled.wait());
        QVERIFY(!scheme.isDark());  // the offscreen platform's palette is light
    }

    void theEnvironmentOverridesThePortal() {
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("needs scripts/test's D-Bus");
        FakePortal portal;
        portal.scheme = uint(2);
        QVERIFY(portal.own());
        // The portal says 2, which is light, so dark can only come from the variable. The answer
        // is there right after start(), with no wait for settled.
        qputenv("VELMO_COLOR_SCHEME", "Dark");
        ColorSchemeService scheme(QDBusConnection::sessionBus(), portal.name);
        scheme.start();
        QVERIFY(scheme.isDark());
        QSignalSpy changed(&scheme, &ColorSchemeService::darkChanged);
        portal.change("org.freedesktop.appearance", "color-scheme", uint(2));
        QTest::qWait(0);
        QCOMPARE(changed.count(), 0);
    }

    void portalValues_data() {
        QTest::addColumn<uint>("value");
        QTest::addColumn<bool>("fallback");
        QTest::addColumn<bool>("dark");
        // The fallback is the opposite of the expected result in this row and the next, so a pass
        // proves that 1 and 2 are decided by the value. For 0 and 7 the result equals the
        // fallback.
        QTest::newRow("dark") << 1u << false << true;
        QTest::newRow("light") << 2u << true << false;
        QTest::newRow("no preference keeps the palette's") << 0u << true << true;
        QTest::newRow("unknown keeps the palette's") << 7u << false << false;
    }
    void portalValues() {
        QFETCH(uint, value);
        QFETCH(bool, fallback);
        QFETCH(bool, dark);
        QCOMPARE(ColorSchemeService::prefersDark(value, fallback), dark);
    }
};

VELMO_TEST_MAIN(TestColorSchemeService)
#include "tst_color_scheme_service.moc"
