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
#include "modules/notifications/controllers/notification_form.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

namespace {

// The form state of the shown form page.
NotificationForm* shownForm(QQuickItem* root) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible()) continue;
        if (auto* form = child->findChild<NotificationForm*>(QString(), Qt::FindDirectChildrenOnly))
            return form;
        if (NotificationForm* form = shownForm(child)) return form;
    }
    return nullptr;
}

}  // namespace

class TestNotificationsE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;

    std::shared_ptr<NotificationsControllers> rules() {
        return h_->container.find<NotificationsControllers>();
    }
    QQuickItem* root() { return h_->window->contentItem(); }

    // Opens the form as the list's card or add action does, and finds its state.
    NotificationForm* openForm(std::optional<int> card) {
        if (card) {
            rules()->selectNotification(*card);
        } else {
            rules()->clearSelectedNotification();
        }
        h_->navigator->toNamed("/notification");
        h_->frame();
        return shownForm(root());
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "4"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-rules-%1").arg(QCoreApplication::applicationPid()), true);
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
        h_->container.find<AuthController>()->startLogin(server_->account().email,
                                                         server_->account().password);
        QTRY_COMPARE_WITH_TIMEOUT(h_->navigator->currentRoute(), QStringLiteral("/home"), 15000);
        h_->frame();
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void theListShowsTheUsersRules() {
        QVERIFY(h_->navigator->toNamed("/notifications"));
        h_->frame();
        QVERIFY(rules()->isLoading());
        QTRY_VERIFY(!rules()->isLoading());
        QCOMPARE(rules()->count(), 8);
        QCOMPARE(rules()->notificationTypes().size(), std::size_t(23));
        h_->frame();
        QQuickItem* card = nullptr;  // the list makes its cards when it lays itself out
        QTRY_VERIFY((card = findItem(root(), "notificationCard0")));
        const QList<NotificationCard> cards = rules()->cards();
        QCOMPARE(cards[0].title, QStringLiteral("Alarma"));
        QCOMPARE(cards[0].subtitle, QStringLiteral("Botón de pánico"));
        QCOMPARE(cards[2].subtitle, QStringLiteral("Sin descripción"));
    }

    void aNewAlarmRuleIsCreatedWithThePushChannel() {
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
        QCOMPARE(rules()->count(), 9);
        const NotificationModel& created = rules()->notifications().back();
        QCOMPARE(created.type, QStringLiteral("alarm"));
        QCOMPARE(created.description, std::optional<QString>("Exceso en carretera"));
        QCOMPARE(created.attributes.alarms, std::optional<QString>("overspeed"));
        // The push channel, and the web channel whose events reach this client live.
        QCOMPARE(created.notificators, QStringLiteral("web,firebase"));
        QVERIFY(created.always);
        QCOMPARE(h_->allToasts().last(), QStringLiteral("Éxito: Notificación creada"));
    }

    void anEditedRuleKeepsItsChannelsAndGainsThePushChannel() {
        // The seeded "geofenceEnter" rule, delivered on the web only.
        NotificationForm* form = openForm(1);
        QVERIFY(form->isEditing());
        QCOMPARE(form->selectedType(), QStringLiteral("geofenceEnter"));
        QCOMPARE(form->description(), QStringLiteral("Entradas a clientes"));
        form->setAlways(true);
        form->save();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/notifications"));
        QCOMPARE(h_->allToasts().last(), QStringLiteral("Éxito: Notificación actualizada"));
        await(rules()->fetchNotifications());
        const NotificationModel& edited = rules()->notifications()[1];
        QCOMPARE(edited.notificators, QStringLiteral("web,firebase"));
        QVERIFY(edited.always);
        QCOMPARE(edited.attributes.alarms, std::nullopt);
    }

    // fleetsim replaces the whole rule on update: a rule edited here keeps its calendar, its
    // command and the attributes the form does not show, as seeded; a rule that only went to
    // the push channel now also goes to the web channel.
    void anEditedRuleKeepsWhatTheFormDoesNotShow() {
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
        NotificationForm* form = openForm(index);
        QVERIFY(form->isEditing());
        form->setDescription(QStringLiteral("Encendidos"));
        form->save();
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/notifications"));
        const auto after = serverRules();
        QCOMPARE(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            auto expected = before[i];
            if (expected.at("id") == id) {
                expected["description"] = "Encendidos";
                expected["notificators"] = "firebase,web";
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
        const int before = int(h_->allToasts().size());
        QVERIFY(!await(form->submit()));
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/notification"));
        QCOMPARE(h_->allToasts().mid(before),
                 (QStringList{"Error: No se pudo crear la notificación",
                              "Error: No se pudo guardar la notificación"}));
        QCOMPARE(rules()->count(), 9);
        h_->navigator->back();
        h_->frame();
    }
};

VELMO_TEST_MAIN(TestNotificationsE2e)
#include "tst_notifications_e2e.moc"
