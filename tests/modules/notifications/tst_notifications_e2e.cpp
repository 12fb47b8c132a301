// Notification rules end to end against fleetsim: sign in, the real list and form screens in
// an offscreen window, a rule created, a rule edited, a refused save. Virtual time, real
// network, keyring and bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/notifications/controllers/notification_form.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

namespace {

QList<QQuickItem*> findAllVisible(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> out;
    if (!root || !root->isVisible()) return out;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName && child->isVisible()) out << child;
        out << findAllVisible(child, objectName);
    }
    return out;
}

// The form state of the shown form page.
NotificationForm* shownForm(QQuickItem* root) {
    // Walks the item tree depth first and skips a hidden item with everything below it, so a form
    // on a page that is not visible is not returned.
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        // The empty name matches any object. Only direct children are searched, because the
        // recursion visits the deeper items and checks their visibility on the way.
        if (auto* form = child->findChild<NotificationForm*>(QString(), Qt::FindDirectChildrenOnly))
            return form;
        if (NotificationForm* form = shownForm(child)) return form;
    }
    // Null means that no visible page holds a form, so a caller should check the result before
    // using it.
    return nullptr;
}

}  // namespace

class TestNotificationsE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    // Declared after the server, so it would also be destroyed before it; the session never
    // outlives the server it talks to.
    std::unique_ptr<SessionHarness> h_;

    // Looks the controller up on each call, so no reference is held across page changes.
    std::shared_ptr<NotificationsControllers> rules() {
        return h_->container.find<NotificationsControllers>();
    }
    QQuickItem* root() { return h_->window->contentItem(); }

    // Opens the form as the list's card or add action does, and finds its state.
    NotificationForm* openForm(std::optional<int> card) {
        // Tests whether a card was given, not its value, so card 0 counts as an edit.
        if (card) {
            rules()->selectNotification(*card);
        } else {
            rules()->clearSelectedNotification();
        }
        // The selection above has to be made first, because the form takes its values from it when
        // the page opens.
        h_->navigator->toNamed("/notification");
        // Gives the new page a frame before its item tree is searched.
        h_->frame();
        return shownForm(root());
    }

private slots:
    void initTestCase() {
        // The keyring is reached over the session bus. Skipping here skips all tests of the class.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "4"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        // The trailing slash is removed so that paths starting with a slash can be appended
        // directly. The process id gives each run its own store name.
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-rules-%1").arg(QCoreApplication::applicationPid()), true);
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
        // Only starts the login. The change of route to the home page shows that it succeeded, so
        // the next line polls for it.
        h_->container.find<AuthController>()->startLogin(server_->account().email,
                                                         server_->account().password);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        h_->frame();
    }

    void cleanupTestCase() {
        // The harness is null when setup was skipped. The store has to be emptied before the
        // harness that holds it is released.
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void theListShowsTheUsersRules() {
        QVERIFY(h_->navigator->toNamed("/notifications"));
        h_->frame();
        QVERIFY(rules()->isLoading());
        QTRY_VERIFY(!rules()->isLoading());
        QCOMPARE(rules()->count(), 9);
        QCOMPARE(rules()->notificationTypes().size(), std::size_t(23));
        QCOMPARE(rules()->offeredChannels(),
                 std::optional<QStringList>({"web", "mail", "command"}));
        h_->frame();
        QQuickItem* card = nullptr;  // the list makes its cards when it lays itself out
        QTRY_VERIFY((card = findItem(root(), "notificationCard0")));
        const QList<NotificationCard> cards = rules()->cards();
        QCOMPARE(cards[0].title, QStringLiteral("Alarma"));
        QCOMPARE(cards[0].subtitle, QStringLiteral("Botón de pánico"));
        QCOMPARE(cards[2].subtitle, QStringLiteral("Sin descripción"));
    }

    void aNewAlarmRuleIsCreatedWithTheWebChannel() {
        NotificationForm* form = openForm(std::nullopt);
        QVERIFY(form);
        QVERIFY(!form->isEditing());
        QVERIFY(!form->selectedType().isEmpty());  // the first type of the server
        form->pickType(QStringLiteral("alarm"));
        form->pickAlarm(QStringLiteral("overspeed"));
        form->setDescription(QStringLiteral("  Exceso en carretera "));
        form->setAlways(true);
        form->save();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/notifications"));
        QCOMPARE(rules()->count(), 10);
        const NotificationModel& created = rules()->notifications().back();
        QCOMPARE(created.type, QStringLiteral("alarm"));
        QCOMPARE(created.description, std::optional<QString>("Exceso en carretera"));
        QCOMPARE(created.attributes.alarms, std::optional<QString>("overspeed"));
        // The web channel, whose events reach this client live; not the push channel, which
        // this server has not enabled.
        QCOMPARE(created.notificators, QStringLiteral("web"));
        QVERIFY(created.always);
        QCOMPARE(h_->allToasts().last(), QStringLiteral("Éxito: Notificación creada"));
    }

    // The seeded "geofenceEnter" rule applies to the account's first device only. The form
    // reads its devices from the server, the user ticks another and unticks the first with the
    // mouse, and ticks the mail channel: the rule is saved, and its links follow the boxes.
    void aRuleForChosenDevicesLinksThemAndSavesTheTickedChannels() {
        TestHttpClient api(server_->baseUrl());
        QCOMPARE(api.signIn(server_->account().email, server_->account().password).status, 200);
        const auto devices = api.get(QStringLiteral("/api/devices")).json();
        QVERIFY(devices.size() >= 2);
        const qint64 first = devices[0].at("id").get<qint64>();
        const qint64 second = devices[1].at("id").get<qint64>();
        const auto linkedTo = [&](qint64 device) {
            QUrlQuery q;
            q.addQueryItem("deviceId", QString::number(device));
            QStringList types;
            for (const auto& r : api.get(QStringLiteral("/api/notifications"), q).json())
                types << QString::fromStdString(r.at("type").get<std::string>());
            return types;
        };
        QVERIFY(linkedTo(first).contains("geofenceEnter"));
        NotificationForm* form = openForm(1);
        QVERIFY(form->isEditing());
        QCOMPARE(form->selectedType(), QStringLiteral("geofenceEnter"));
        QVERIFY(!form->always());
        QTRY_VERIFY(!form->devicesLoading());
        QCOMPARE(form->chosenDevices(), QSet<qint64>{first});
        QCOMPARE(form->devicesLine(), QStringLiteral("1 dispositivo elegido"));
        h_->frame();
        const auto box = [&](qint64 id) -> QQuickItem* {
            for (QQuickItem* item : findAllVisible(root(), "deviceBox"))
                if (item->property("text").toString() ==
                    QString::fromStdString(devices[id == first ? 0 : 1].at("name")))
                    return item;
            return nullptr;
        };
        QQuickItem* secondBox = nullptr;
        QTRY_VERIFY((secondBox = box(second)));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(secondBox));
        QQuickItem* firstBox = box(first);
        QVERIFY(firstBox);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(firstBox));
        QCOMPARE(form->chosenDevices(), QSet<qint64>{second});
        QQuickItem* mail = nullptr;
        QTRY_VERIFY((mail = findVisibleItem(root(), "channel_mail")));
        QQuickItem* web = findVisibleItem(root(), "channel_web");
        QVERIFY(web && !web->isEnabled() && web->property("checked").toBool());
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(mail));
        QCOMPARE(form->notificators(), QStringLiteral("web,mail"));
        QQuickItem* save = findVisibleItem(root(), "saveButton");
        QVERIFY(save);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(save));
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/notifications"));
        QCOMPARE(h_->allToasts().last(), QStringLiteral("Éxito: Notificación actualizada"));
        QVERIFY(!linkedTo(first).contains("geofenceEnter"));
        QVERIFY(linkedTo(second).contains("geofenceEnter"));
        await(rules()->fetchNotifications());
        QCOMPARE(rules()->notifications()[1].notificators, QStringLiteral("web,mail"));
        QVERIFY(!rules()->notifications()[1].always);
    }

    // With "Aplicar a todos" off and no device ticked the rule applies to nothing: it is not
    // sent.
    void aRuleThatAppliesToNothingIsNotSaved() {
        TestHttpClient control(server_->baseUrl());
        control.send("DELETE", QStringLiteral("/fleetsim/requests"));
        NotificationForm* form = openForm(std::nullopt);
        QVERIFY(!form->always());
        QVERIFY(form->appliesToNothing());
        QCOMPARE(form->devicesLine(), QStringLiteral("Elige al menos un dispositivo"));
        const int before = int(h_->allToasts().size());
        QVERIFY(!await(form->submit()));
        QCOMPARE(h_->allToasts().mid(before),
                 QStringList{"Error: Elige al menos un dispositivo o activa «Aplicar a todos los "
                             "dispositivos»"});
        for (const auto& r : control.get(QStringLiteral("/fleetsim/requests")).json())
            QVERIFY(r.at("method") != "POST");
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/notification"));
        h_->navigator->back();
        h_->frame();
    }

    // fleetsim replaces the whole rule on update: a rule edited here keeps its calendar, its
    // command and the attributes the form does not show, as seeded. The seeded ignitionOn rule
    // names only "firebase", which this server has not enabled (it fails while notifying such
    // a rule): saved here it goes to the web channel instead, and its events reach the app.
    void aRuleSavedOnAServerWithoutFirebaseLosesItAndItsEventsArrive() {
        TestHttpClient api(server_->baseUrl());
        QCOMPARE(api.signIn(server_->account().email, server_->account().password).status, 200);
        const auto serverRules = [&api] {
            return api.get(QStringLiteral("/api/notifications")).json();
        };
        const auto before = serverRules();
        int index = -1;
        for (int i = 0; i < int(rules()->notifications().size()); ++i)
            if (rules()->notifications()[std::size_t(i)].type == QLatin1String("ignitionOn"))
                index = i;
        QVERIFY(index >= 0);
        const qint64 id = rules()->notifications()[std::size_t(index)].id;
        const qint64 device = api.get(QStringLiteral("/api/devices")).json()[0].at("id");
        int ignitions = 0;  // the device's ignitionOn events on the live channel
        const auto counting = connect(
            h_->container.find<DevicesController>().get(), &DevicesController::eventsArrived, this,
            [&](const std::vector<EventModel>& events) {
                for (const auto& e : events)
                    ignitions += e.deviceId == device && e.type == QLatin1String("ignitionOn");
            });
        const auto ignitionsOn = [&] { return ignitions; };
        const auto raise = [&] {
            QCOMPARE(api.sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(device),
                                  {{"type", "ignitionOn"}})
                         .status,
                     204);
        };
        raise();
        QTest::qWait(300);
        QCOMPARE(ignitionsOn(), 0);  // the server failed while notifying it
        NotificationForm* form = openForm(index);
        QVERIFY(form->isEditing());
        QCOMPARE(form->notificators(), QStringLiteral("web"));
        form->setDescription(QStringLiteral("Encendidos"));
        form->save();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/notifications"));
        raise();
        QTRY_VERIFY(ignitionsOn() >= 1);
        disconnect(counting);
        const auto after = serverRules();
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            auto expected = before[i];
            if (expected.at("id") == id) {
                expected["description"] = "Encendidos";
                expected["notificators"] = "web";
                QCOMPARE(expected.at("commandId").get<int>(), 4);
                QCOMPARE(expected.at("attributes").at("sound").get<std::string>(), "chime");
            }
            // The same values; key order aside (the client writes the keys it models first).
            QVERIFY2(
                nlohmann::json::parse(after[i].dump()) == nlohmann::json::parse(expected.dump()),
                qPrintable(QString::fromStdString(after[i].dump())));
        }
    }

    void aRefusedSaveKeepsTheFormOpen() {
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(control
                     .sendJson("POST", "/fleetsim/faults",
                               {{"path", "/api/notifications"},
                                {"method", "POST"},
                                {"status", 400},
                                {"times", 1}})
                     .status,
                 204);
        NotificationForm* form = openForm(std::nullopt);
        form->setDescription(QStringLiteral("Rechazada"));
        form->setAlways(true);
        const int before = int(h_->allToasts().size());
        QVERIFY(!await(form->submit()));
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/notification"));
        QCOMPARE(h_->allToasts().mid(before),
                 (QStringList{"Error: No se pudo crear la notificación: el servidor rechazó la "
                              "operación",
                              "Error: No se pudo guardar la notificación"}));
        QCOMPARE(rules()->count(), 10);
        h_->navigator->back();
        h_->frame();
    }
};

VELMO_TEST_MAIN(TestNotificationsE2e)
#include "tst_notifications_e2e.moc"
