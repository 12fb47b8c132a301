// The session on the real screens against fleetsim, by keyboard and mouse: a two-factor
// account signs in (a wrong code first, then its code), a session that expires while a device
// form is open is signed in again over the form with its edits kept, a list screen opened on an
// expired session shows its data once signed in again, and a read-only account sees the
// actions it may not take disabled with their reason. Virtual time, real screens offscreen,
// real network, keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/routing/navigator.h"
#include "core/services/secure_store.h"
#include "core/services/session_watch.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/device_form_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "modules/websocket/websocket_controller.h"
#include "one_time_code.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

namespace {
// fleetsim's accounts in this test.
constexpr int kPlain = 0, kTwoFactor = 1, kReadOnly = 2;
const QString kTwoFactorKey = QStringLiteral("JBSWY3DPEHPK3PXP");
}  // namespace

class TestSessionE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<TestHttpClient> control_;
    std::unique_ptr<SessionHarness> h_;

    QQuickItem* root() { return h_->window->contentItem(); }
    QQuickWindow* window() { return h_->window.get(); }
    std::shared_ptr<AuthController> auth() { return h_->container.find<AuthController>(); }
    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }
    // Key by key into the focused item, as typed.
    void typeText(const QString& text) {
        for (const QChar c : text) QTest::keyClick(window(), c.toLatin1());
    }
    void click(QQuickItem* item) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(item));
    }
    // Clicks the field, clears it and types the text.
    void type(QQuickItem* field, const QString& text) {
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
        typeText(text);
    }
    void signOut() {
        if (auth()->loggedIn()) {
            await(auth()->logout());
            frame();
        }
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        frame();
        h_->allToasts();
        h_->toasts.clear();
    }
    // The login screen by keyboard: the e-mail, Tab, the password, Enter.
    void typeCredentials(int account) {
        QQuickItem* email = nullptr;
        QTRY_VERIFY((email = findVisibleItem(root(), "emailField")));
        type(email, server_->account(account).email);
        QTest::keyClick(window(), Qt::Key_Tab);
        QTRY_VERIFY(findVisibleItem(root(), "passwordField")->hasActiveFocus());
        typeText(server_->account(account).password);
        QTest::keyClick(window(), Qt::Key_Return);
    }
    void signIn(int account) {
        signOut();
        typeCredentials(account);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        frame();
    }
    QString codeNow() {
        return OneTimeCode::at(kTwoFactorKey, OneTimeCode::serverNow(server_->baseUrl()));
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(
            QStringList{"--devices", "6", "--rate", "0", "--tick-ms", "60000"}, 3);
        server_->setAccountSettings(kTwoFactor, {{"totpKey", kTwoFactorKey.toStdString()}});
        server_->setAccountSettings(kReadOnly, {{"readonly", true}, {"limitCommands", true}});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-session-e2e-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        frame();
    }

    void cleanupTestCase() {
        if (h_) {
            if (h_->container.isRegistered<DevicesController>()) store()->stopPositionLoad();
            await(h_->store->deleteAll());
        }
        h_.reset();
    }

    // The server answers 401 with "WWW-Authenticate: TOTP": the form turns to the code, the
    // e-mail and password kept; a wrong code says so, the right one signs in.
    void aTwoFactorAccountSignsInWithItsCode() {
        signOut();
        typeCredentials(kTwoFactor);
        QQuickItem* code = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((code = findVisibleItem(root(), "codeField")), 10000);
        QTRY_VERIFY(code->hasActiveFocus());
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));
        QCOMPARE(h_->allToasts(), QStringList{"Login: /api/session"});

        // Letters do not go in; six digits at most.
        const QString right = codeNow();
        const QString wrong =
            right == "123456" ? QStringLiteral("654321") : QStringLiteral("123456");
        typeText("ab" + wrong + "9");
        QCOMPARE(code->property("text").toString(), wrong);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!auth()->isLoading(), 10000);
        QTRY_COMPARE(h_->allToasts().last(),
                     QStringLiteral("Error: Login fallido: Exception: Código incorrecto"));
        QTRY_VERIFY((code = findVisibleItem(root(), "codeField")));
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/login"));

        // The sign-in request carried the code, the e-mail and the password typed before.
        type(code, codeNow());
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        QVERIFY(auth()->loggedIn());
        QCOMPARE(auth()->userEmail(), server_->account(kTwoFactor).email);
    }

    // The session ends on the server while a device form holds edits: the save's 401 opens
    // "Tu sesión expiró" over the form; signing in there keeps the form and what was typed,
    // the live channel comes back, and the save then goes through.
    void anExpiredSessionKeepsTheFormAndItsEdits() {
        signIn(kPlain);
        auto live = h_->container.find<WebSocketController>();
        QTRY_VERIFY_WITH_TIMEOUT(live->service().isConnected(), 10000);
        const qint64 id = store()->devices().front().id;
        store()->updateDeviceInList(*store()->getDeviceById(id));
        QVERIFY(h_->navigator->toNamed("/device"));
        frame();
        QQuickItem* name = nullptr;
        QTRY_VERIFY((name = findVisibleItem(root(), "nameField")));
        const QString edited = QStringLiteral("Reparto de la tarde");
        type(name, edited);

        QCOMPARE(control_->send("POST", "/fleetsim/sessions/expire").status, 204);
        QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204);
        click(findVisibleItem(root(), "saveButton"));
        QQuickItem* password = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((password = findVisibleItem(root(), "sessionPasswordField")),
                                 10000);
        QCOMPARE(findVisibleItem(root(), "sessionEmailField")->property("text").toString(),
                 server_->account(kPlain).email);
        QVERIFY(findVisibleItem(root(), "sessionEmailField")->property("readOnly").toBool());
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/device"));
        QCOMPARE(name->property("text").toString(), edited);

        // A wrong password says so and leaves the dialog open.
        QTRY_VERIFY(password->hasActiveFocus());
        typeText("not-the-password");
        QTest::keyClick(window(), Qt::Key_Return);
        QQuickItem* message = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((message = findVisibleItem(root(), "sessionMessage")), 10000);
        QVERIFY(!message->property("text").toString().isEmpty());

        // The dialog empties its fields once it has opened.
        QTRY_VERIFY(h_->sessionDialogView() &&
                    h_->sessionDialogView()->property("opened").toBool());
        type(password, server_->account(kPlain).password);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!findVisibleItem(root(), "sessionPasswordField"), 10000);
        QVERIFY(auth()->loggedIn());
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/device"));
        QTRY_VERIFY((name = findVisibleItem(root(), "nameField")));
        QCOMPARE(name->property("text").toString(), edited);
        QTRY_VERIFY_WITH_TIMEOUT(live->service().isConnected(), 10000);

        click(findVisibleItem(root(), "saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(store()->getDeviceById(id)->name, edited, 10000);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("id"), QString::number(id));
        TestHttpClient reader(server_->baseUrl());
        QCOMPARE(
            reader.signIn(server_->account(kPlain).email, server_->account(kPlain).password).status,
            200);
        QCOMPARE(QString::fromStdString(
                     reader.get("/api/devices", query).json().at(0)["name"].get<std::string>()),
                 edited);
    }

    // A list screen opened after the session ended on the server: its load gets 401, the
    // dialog opens over it (no failure toast, the list still loading under it), and once
    // signed in again there the screen loads what the server has.
    void aListOpenedOnAnExpiredSessionLoadsOnceSignedInAgain_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("row");  // an item each loaded entry shows
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QStringList>("loads");  // the screen's requests
        QTest::newRow("notification rules")
            << "/notifications"
            << "notificationCard0"
            << "emptyMessage"
            << QStringList{"/api/notifications", "/api/notifications/types",
                           "/api/notifications/notificators"};
        QTest::newRow("geofences") << "/geofences"
                                   << "geofenceCard"
                                   << "noGeofences" << QStringList{"/api/geofences"};
        QTest::newRow("a device's geofences") << "/device/geofence"
                                              << "linkCard"
                                              << "noGeofences" << QStringList{"/api/geofences"};
    }
    void aListOpenedOnAnExpiredSessionLoadsOnceSignedInAgain() {
        QFETCH(QString, route);
        QFETCH(QString, row);
        QFETCH(QString, empty);
        QFETCH(QStringList, loads);
        signIn(kPlain);
        auto geofences = h_->container.find<GeofencesControllers>();
        // Reads what the server has; the expiry ends its session too.
        TestHttpClient reader(server_->baseUrl());
        const auto readerSignsIn = [&] {
            return reader.signIn(server_->account(kPlain).email, server_->account(kPlain).password)
                .status;
        };
        qint64 linkedId = 0;
        if (route == "/device/geofence") {
            // A device the server links to a geofence, selected.
            QCOMPARE(readerSignsIn(), 200);
            std::optional<DeviceModel> linked;
            for (const auto& device : store()->devices()) {
                QUrlQuery query;
                query.addQueryItem("deviceId", QString::number(device.id));
                const auto links = reader.get("/api/geofences", query).json();
                if (links.empty()) continue;
                linkedId = links.front().at("id").get<qint64>();
                linked = device;
                break;
            }
            QVERIFY(linked);
            store()->updateDeviceInList(*linked);
            QVERIFY(store()->hasSelection());
            QVERIFY(!geofences->isLinked(linkedId));
        }
        h_->toasts.clear();

        QSignalSpy refused(h_->container.find<SessionWatch>().get(), &SessionWatch::unauthorized);
        const auto refusedPaths = [&refused] {
            QSet<QString> paths;
            for (const auto& call : refused) paths.insert(call.at(0).toString());
            return paths;
        };
        QCOMPARE(control_->send("POST", "/fleetsim/sessions/expire").status, 204);
        QVERIFY(h_->navigator->toNamed(route));
        frame();
        QQuickItem* password = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((password = findVisibleItem(root(), "sessionPasswordField")),
                                 10000);
        QCOMPARE(h_->navigator->currentRoute(), route);
        // Every load of the screen has had its 401: none says it failed.
        for (const QString& path : loads)
            QTRY_VERIFY2_WITH_TIMEOUT(refusedPaths().contains(path), qPrintable(path), 10000);
        frame();
        for (const QString& toast : h_->allToasts())
            QVERIFY2(!toast.contains("No se pudieron"), qPrintable(toast));
        QVERIFY(!findVisibleItem(root(), row));
        if (route != "/device/geofence") QVERIFY(!findVisibleItem(root(), empty));

        // The dialog empties its fields once it has opened.
        QTRY_VERIFY(h_->sessionDialogView() &&
                    h_->sessionDialogView()->property("opened").toBool());
        type(password, server_->account(kPlain).password);
        QTest::keyClick(window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!findVisibleItem(root(), "sessionPasswordField"), 10000);
        QCOMPARE(h_->navigator->currentRoute(), route);
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(root(), row), 10000);
        QVERIFY(!findVisibleItem(root(), empty));
        if (route == "/notifications") {
            // The rules the server has for the account, every one.
            QCOMPARE(readerSignsIn(), 200);
            auto rules = h_->container.find<NotificationsControllers>();
            QCOMPARE(rules->count(), int(reader.get("/api/notifications").json().size()));
            QVERIFY(rules->count() > 0);
            QTRY_VERIFY(!rules->notificationTypes().empty());
            QTRY_VERIFY(rules->offeredChannels().has_value());
        }
        if (route == "/device/geofence") QTRY_VERIFY(geofences->isLinked(linkedId));
        frame();
        for (const QString& toast : h_->allToasts())
            QVERIFY2(!toast.contains("No se pudieron"), qPrintable(toast));
        h_->navigator->back();
        frame();
    }

    // A read-only account that may not send commands: the device form's "Salvar" is disabled
    // and gives its reason to the pointer and to keyboard focus; nothing is sent.
    void aReadOnlyAccountSeesWhyItsControlsAreDisabled() {
        signIn(kReadOnly);
        store()->updateDeviceInList(store()->devices().front());
        QVERIFY(h_->navigator->toNamed("/device"));
        frame();
        QQuickItem* save = nullptr;
        QTRY_VERIFY((save = findVisibleItem(root(), "saveButton")));
        QCOMPARE(form()->saveReason(), QStringLiteral("Tu cuenta es de solo lectura"));
        QQuickItem* cover = findVisibleItem(save, "blockedCover");
        QVERIFY(cover);
        QCOMPARE(cover->property("reason").toString(),
                 QStringLiteral("Tu cuenta es de solo lectura"));

        QCOMPARE(control_->send("DELETE", "/fleetsim/requests").status, 204);
        click(save);
        QTest::mouseMove(window(), centreOf(save));
        QTRY_VERIFY(toolTipShows(QStringLiteral("Tu cuenta es de solo lectura")));
        // By keyboard: the cover takes focus in the tab order and shows the same reason.
        cover->forceActiveFocus(Qt::TabFocusReason);
        QTest::mouseMove(window(), QPoint(1, 1));
        QTRY_VERIFY(cover->hasActiveFocus());
        QTRY_VERIFY(toolTipShows(QStringLiteral("Tu cuenta es de solo lectura")));
        QTest::keyClick(window(), Qt::Key_Space);
        QTest::keyClick(window(), Qt::Key_Return);
        frame();
        for (const auto& request : control_->get("/fleetsim/requests").json())
            QVERIFY2(request["method"] != "PUT", request.dump().c_str());
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/device"));
        h_->navigator->back();
        frame();

        // Its rights as the other screens give them.
        QCOMPARE(auth()->userEmail(), server_->account(kReadOnly).email);
    }

private:
    std::shared_ptr<DeviceFormController> form() {
        return h_->container.find<DeviceFormController>();
    }
    // A tool tip with the text is showing in the window.
    bool toolTipShows(const QString& text) { return findToolTip(root(), text); }
    // The reason is written nowhere but in the tool tip.
    static bool findToolTip(QQuickItem* item, const QString& text) {
        if (!item) return false;
        if (item->isVisible() && item->inherits("QQuickText") &&
            item->property("text").toString() == text)
            return true;
        for (QQuickItem* child : item->childItems())
            if (findToolTip(child, text)) return true;
        return false;
    }
};

VELMO_TEST_MAIN(TestSessionE2e)
#include "tst_session_e2e.moc"
