// The first run, driven by keys as a user does it: no server configured, the address typed
// on "Conectar con el servidor", tried, saved into the user's .env, then the login screen of
// that server and the home screen. "Cambiar servidor" leads back and ends the kept session.
#include <QDBusConnection>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include "core/config/app_config.h"
#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/setup/controllers/server_setup_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_program.h"

using namespace std::chrono_literals;

class TestServerSetup : public QObject {
    Q_OBJECT

    QTemporaryDir config_;
    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;

    QQuickItem* root() { return h_->window->contentItem(); }
    QQuickItem* item(const QString& name) { return findVisibleItem(root(), name); }
    QString envPath() const { return config_.filePath("velmo/.env"); }
    QString address() const { return server_->baseUrl().toString(QUrl::StripTrailingSlash); }

    // A frame drawn, and what it queued.
    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        for (const QChar c : text) QTest::keyClick(h_->window.get(), c.toLatin1());
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(h_->window.get(), k, m);
    }
    QQuickItem* focused() { return h_->window->activeFocusItem(); }

    // The splash waits 1.5 s and checks the session; then the login screen.
    void throughSplashToLogin() {
        QTRY_COMPARE(h_->navigator->currentRoute(), QString("/"));
        frame();
        h_->advance(1500ms);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QString("/login"), 10000);
        frame();
        QTRY_VERIFY(item("emailField") && item("emailField")->hasActiveFocus());
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "3"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        // No server configured: API_URL is empty.
        h_ = std::make_unique<SessionHarness>(
            QString(), QStringLiteral("velmo-setup-%1").arg(QCoreApplication::applicationPid()),
            true);
        // The home map's tiles come from fleetsim, not from the network.
        h_->container.find<AppConfig>()->setValue("TILE_SERVER_URL",
                                                  address() + "/tiles/{z}/{x}/{y}.png");
        h_->window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(h_->window.get()));
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void theFirstRunIsDoneByKeys() {
        // A file with a key of its own: saving keeps it.
        QVERIFY(QDir().mkpath(config_.filePath("velmo")));
        {
            QFile f(envPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("APP_NAME=Flota Norte\n");
        }
        QVERIFY(h_->navigator->offAllNamed("/server"));
        frame();
        QTRY_VERIFY(item("addressField"));
        QTRY_VERIFY(item("addressField")->hasActiveFocus());
        QVERIFY(!item("backButton"));  // nothing configured to go back to

        // A bad address, then Enter: refused with its reason, nothing saved.
        type("rastreo.ejemplo.com");
        key(Qt::Key_Return);
        QTRY_VERIFY(item("addressError"));
        QVERIFY(item("addressError")->property("text").toString().contains("http://"));
        QCOMPARE(h_->navigator->currentRoute(), QString("/server"));

        // The right one, with a trailing slash; Tab to "Probar conexión" and Space.
        key(Qt::Key_A, Qt::ControlModifier);
        type(address() + "/");
        QVERIFY(!item("addressError"));
        key(Qt::Key_Tab);
        QCOMPARE(focused(), item("testButton"));
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(
            item("probeMessage") &&
                item("probeMessage")->property("text").toString().startsWith("Conexión correcta"),
            10000);

        // Tab to "Guardar y continuar" and Enter: saved, and on to the login screen.
        key(Qt::Key_Tab);
        QCOMPARE(focused(), item("saveButton"));
        key(Qt::Key_Return);
        throughSplashToLogin();
        QFile env(envPath());
        QVERIFY(env.open(QIODevice::ReadOnly));
        QCOMPARE(env.readAll(), "APP_NAME=Flota Norte\nAPI_URL=" + address().toUtf8() + "\n");
        QCOMPARE(env.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(h_->container.find<AppConfig>()->value("API_URL", ""), address());
        QCOMPARE(item("serverAddress")->property("text").toString(), address());

        // Signing in by keys reaches the home screen of that server.
        type(server_->account().email);
        key(Qt::Key_Tab);
        type(server_->account().password);
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QString("/home"), 15000);
    }

    void changingTheServerEndsTheKeptSession() {
        auto auth = h_->container.find<AuthController>();
        auth->startLogout();
        QTRY_COMPARE(h_->navigator->currentRoute(), QString("/login"));
        frame();
        // A cookie kept for this server.
        await(h_->store->write("Cookie", "JSESSIONID=viejo"));

        QTRY_VERIFY(item("changeServerButton"));
        QMetaObject::invokeMethod(item("changeServerButton"), "clicked");
        QTRY_COMPARE(h_->navigator->currentRoute(), QString("/server"));
        frame();
        frame();
        // Nothing bound to the old server is left.
        QVERIFY(!h_->container.isRegistered<AuthController>());
        QTRY_VERIFY(item("addressField") && item("addressField")->hasActiveFocus());
        QVERIFY(item("backButton"));
        QCOMPARE(item("addressField")->property("text").toString(), address());

        // The same server under another name is another server.
        const QString other = QStringLiteral("http://localhost:%1").arg(server_->baseUrl().port());
        key(Qt::Key_A, Qt::ControlModifier);
        type(other);
        key(Qt::Key_Return);
        throughSplashToLogin();
        QCOMPARE(await(h_->store->read("Cookie")), std::nullopt);
        QCOMPARE(item("serverAddress")->property("text").toString(), other);
        QCOMPARE(h_->container.find<AppConfig>()->value("API_URL", ""), other);
    }
};

VELMO_TEST_MAIN(TestServerSetup)
#include "tst_server_setup.moc"
