#include <qcoro/qcorotask.h>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QtTest>

#include "await.h"
#include "base/manual_scheduler.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/session_user.h"
#include "core/services/storage_service.h"
#include "core/services/toast_service.h"
#include "modules/notifications/bindings/notifications_binding.h"
#include "modules/notifications/controllers/notification_channels.h"
#include "modules/notifications/controllers/notification_form.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "modules/notifications/repositories/notifications_repository.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// The id reaches the server as the userId=7 query that the list test expects.
struct FixedUser : SessionUser {
    qint64 userId() const override { return 7; }
};

Json rule(qint64 id, const std::string& type, Json description, const std::string& notificators,
          Json alarms = nullptr, bool always = true) {
    return Json{{"id", id},
                {"attributes", {{"alarms", alarms}}},
                {"description", description},
                {"calendarId", 0},
                {"always", always},
                {"type", type},
                {"commandId", 0},
                {"notificators", notificators}};
}

}  // namespace

// The rules' controller, repository and form against a small server on 127.0.0.1 that keeps
// every request's text and answers a create or update with the rule it was sent.
class TestNotificationRules : public QObject {
    Q_OBJECT

    QHttpServer server_;
    quint16 port_ = 0;
    ServiceContainer container_;
    ManualScheduler* scheduler_ = nullptr;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<NotificationsControllers> controller_;
    QStringList requests_;  // "METHOD /path?query body"
    QStringList toasts_;    // "Title: message", in the order shown
    Json rules_;
    Json types_;
    Json channels_;
    int refuseStatus_ = 0;  // answer create and update with this status when set

    void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const QString path = request.url().path();
        QString method;
        switch (request.method()) {
            case QHttpServerRequest::Method::Get:
                method = "GET";
                break;
            case QHttpServerRequest::Method::Post:
                method = "POST";
                break;
            case QHttpServerRequest::Method::Put:
                method = "PUT";
                break;
            default:
                method = "OTHER";
        }
        QString line = method + ' ' + path;
        if (!request.url().query().isEmpty()) line += '?' + request.url().query();
        if (!request.body().isEmpty()) line += ' ' + QString::fromUtf8(request.body());
        requests_ << line;
        const auto reply = [&](const Json& json, int status = 200) {
            responder.write(QByteArray::fromStdString(json.dump()), "application/json",
                            QHttpServerResponder::StatusCode(status));
        };
        if (method == "GET" && path == "/api/notifications/types") return reply(types_);
        if (method == "GET" && path == "/api/notifications/notificators") return reply(channels_);
        if (method == "GET" && path == "/api/notifications") return reply(rules_);
        if (method == "POST" || method == "PUT") {
            if (refuseStatus_ != 0) return reply(Json{{"error", "refused"}}, refuseStatus_);
            const Json body = Json::parse(request.body().toStdString());
            Json answer =
                rule(body.value("id", 99), body["type"], body["description"], body["notificators"]);
            answer["always"] = body["always"];
            if (body.contains("attributes")) answer["attributes"] = body["attributes"];
            return reply(answer);
        }
        reply(Json{{"error", "not found"}}, 404);
    }

    // Shows every queued toast in turn.
    QStringList shownToasts() {
        // Each step lets one display time pass so that the next waiting toast can appear. The
        // tests expect at most two, so ten steps are ample. The result holds everything shown
        // since toasts_ was last cleared, not just the toasts of this call.
        for (int i = 0; i < 10; ++i) scheduler_->advance(ToastService::kDisplayTime);
        return toasts_;
    }

    // The form takes its starting values from the controller's selection, so select or clear a
    // rule before calling this. The form gets a raw pointer and must be gone before cleanup
    // releases the controller.
    std::unique_ptr<NotificationForm> openForm() {
        auto form = std::make_unique<NotificationForm>();
        form->setController(controller_.get());
        return form;
    }

    // Waits for the request to finish, so the types are in place, or the failure is handled, on
    // return.
    void loadTypes() { await(controller_->fetchNotificationsTypes()); }

private slots:
    void initTestCase() {
        server_.setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                handle(request, std::move(responder));
            });
        port_ = server_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port_ != 0);
        container_.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
        scheduler_ = static_cast<ManualScheduler*>(container_.find<Scheduler>().get());
        auto toasts = container_.putInstance<ToastService>(
            [this] { return std::make_shared<ToastService>(*scheduler_); }, true);
        connect(toasts.get(), &ToastService::shown, this,
                [this](const QString& title, const QString& message) {
                    toasts_ << title + ": " + message;
                });
        store_ = container_.putInstance<SecureStore>(
            [] {
                return std::make_shared<SecureStore>(
                    QStringLiteral("velmo-test-rules-%1").arg(QCoreApplication::applicationPid()));
            },
            true);
        container_.lazyPut<StorageService>(
            [this] { return std::make_shared<StorageService>(store_); }, true);
        container_.putInstance<SessionUser>([] { return std::make_shared<FixedUser>(); }, true);
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port_);
        container_.lazyPut<ApiService>(
            [this, base] {
                return std::make_shared<ApiService>(container_, container_.find<Scheduler>(), base);
            },
            true);
    }

    void init() {
        rules_ = Json::array({rule(5, "alarm", nullptr, "web", "sos,overspeed"),
                              rule(6, "geofenceEnter", "Entradas", " firebase , web ")});
        channels_ = Json::array({{{"type", "web"}}, {{"type", "mail"}}, {{"type", "command"}}});
        types_ = Json::array(
            {{{"type", "geofenceEnter"}}, {{"type", "alarm"}}, {{"type", "geofenceExit"}}});
        refuseStatus_ = 0;
        NotificationsBinding().dependencies(container_);
        controller_ = container_.find<NotificationsControllers>();
        shownToasts();
        requests_.clear();
        toasts_.clear();
    }

    // Drops the fixture's own reference first, then removes both objects from the container so
    // that the binding in init builds new ones with an empty list and no selection.
    void cleanup() {
        controller_.reset();
        container_.remove<NotificationsControllers>(true);
        container_.remove<NotificationsRepository>(true);
    }

    void cleanupTestCase() {
        // The store is null when initTestCase stopped before registering it.
        if (store_) await(store_->deleteAll());
    }

    void theListLoadsTheUsersRulesAndTheirCards() {
        // The controller counts as loading before its first fetch is even started.
        QVERIFY(controller_->isLoading());
        await(controller_->fetchNotifications());
        QVERIFY(!controller_->isLoading());
        QCOMPARE(requests_, QStringList{"GET /api/notifications?userId=7"});
        QCOMPARE(controller_->count(), 2);
        // The card titles are labels derived from the type, and the null description of rule 5 is
        // replaced by a fixed text.
        QCOMPARE(controller_->cards(),
                 (QList<NotificationCard>{
                     {QStringLiteral("Alarma"), QStringLiteral("Sin descripción")},
                     {QStringLiteral("Entrada a geocerca"), QStringLiteral("Entradas")}}));
    }

    void aRuleWithNullCommandIdFailsTheWholeLoad() {
        await(controller_->fetchNotifications());
        QCOMPARE(controller_->count(), 2);
        Json broken = rule(8, "ignitionOn", "ok", "firebase");
        broken["commandId"] = nullptr;
        // The valid rule 7 comes first, which shows that rules read before the broken one are not
        // kept either.
        rules_ = Json::array({rule(7, "ignitionOff", "ok", "web"), broken});
        await(controller_->fetchNotifications());
        QCOMPARE(shownToasts(), QStringList{"Error: No se pudieron obtener las notificaciones"});
        QCOMPARE(controller_->count(), 2);  // the old list
        // Both lists have two entries, so the count alone proves nothing. The id 5 tells the old
        // list from the new one, which would start with 7.
        QCOMPARE(controller_->notifications()[0].id, 5);
        QVERIFY(!controller_->isLoading());
    }

    void createBodies_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("body");
        // The server offers web, mail and command: the channels are web and what is ticked.
        QTest::newRow("sos alarm, trimmed description, all devices")
            << QStringList{"type alarm", "alarm sos", "description   Pánico en ruta  ", "always"}
            << R"({"type":"alarm","description":"Pánico en ruta","always":true,)"
               R"("notificators":"web","attributes":{"alarms":"sos"}})";
        QTest::newRow("alarm without a kind, mail ticked")
            << QStringList{"type alarm", "always", "channel mail"}
            << R"({"type":"alarm","description":"","always":true,"notificators":"web,mail",)"
               R"("attributes":{"alarms":""}})";
        QTest::newRow("alarm, then geofenceEnter: no kind, no attributes")
            << QStringList{"type alarm", "alarm sos", "type geofenceEnter", "description x",
                           "always"}
            << R"({"type":"geofenceEnter","description":"x","always":true,)"
               R"("notificators":"web"})";
        QTest::newRow("not for all devices and no device: not saved")
            << QStringList{"type geofenceEnter"} << QString();
    }

    void createBodies() {
        QFETCH(QStringList, steps);
        QFETCH(QString, body);
        loadTypes();
        await(controller_->fetchNotificators());
        controller_->clearSelectedNotification();
        auto form = openForm();
        QVERIFY(!form->isEditing());
        QCOMPARE(form->title(), QStringLiteral("Nueva Notificación"));
        for (const QString& step : steps) {
            const QString what = step.section(' ', 0, 0);
            const QString value = step.section(' ', 1);
            if (what == "type") form->pickType(value);
            if (what == "alarm") form->pickAlarm(value);
            if (what == "description") form->setDescription(value);
            if (what == "always") form->setAlways(true);
            if (what == "channel") form->setChannel(value, true);
        }
        QCOMPARE(form->showAlarm(), form->selectedType() == "alarm");
        requests_.clear();
        if (body.isEmpty()) {
            QVERIFY(form->appliesToNothing());
            QVERIFY(!await(form->submit()));
            QVERIFY(requests_.isEmpty());
            QCOMPARE(shownToasts(), QStringList{"Error: Elige al menos un dispositivo o activa "
                                                "«Aplicar a todos los dispositivos»"});
            return;
        }
        QVERIFY(await(form->submit()));
        QCOMPARE(requests_, QStringList{"POST /api/notifications " + body});
        QCOMPARE(shownToasts(), QStringList{"Éxito: Notificación creada"});
        QCOMPARE(controller_->count(), 1);  // appended to the (unloaded) list
    }

    void aSecondSaveWhileOneWaitsIsIgnored() {
        loadTypes();
        auto form = openForm();
        form->setAlways(true);
        auto first = form->submit();
        QVERIFY(form->saving());
        QVERIFY(!await(form->submit()));
        QVERIFY(await(std::move(first)));
        QVERIFY(!form->saving());
        QCOMPARE(requests_.size(), 2);  // the types, then one create
        QCOMPARE(controller_->count(), 1);
    }

    void editingSendsTheServersChannelsAndAnUnknownKindUnchanged() {
        await(controller_->fetchNotifications());
        loadTypes();
        controller_->selectNotification(0);
        auto form = openForm();
        QVERIFY(form->isEditing());
        QCOMPARE(form->title(), QStringLiteral("Editar Notificación"));
        QCOMPARE(form->selectedType(), QStringLiteral("alarm"));
        QCOMPARE(form->typeIndex(), 1);
        QVERIFY(form->showAlarm());
        // "sos,overspeed" is no single entry: nothing shown, sent back as it is.
        QCOMPARE(form->selectedAlarm(), QStringLiteral("sos,overspeed"));
        QCOMPARE(form->alarmIndex(), -1);
        QCOMPARE(form->description(), QString());
        requests_.clear();
        QVERIFY(await(form->submit()));
        // The rule as read, in its writer's order, with the form's values.
        const QString body = R"({"id":5,"attributes":{"alarms":"sos,overspeed"},)"
                             R"("description":"","calendarId":0,"always":true,"type":"alarm",)"
                             R"("commandId":0,"notificators":"web"})";
        QCOMPARE(requests_, QStringList{"PUT /api/notifications/5 " + body});
        QCOMPARE(shownToasts(), QStringList{"Éxito: Notificación actualizada"});
        QCOMPARE(controller_->notifications()[0].notificators, QStringLiteral("web"));
        QCOMPARE(controller_->notifications()[1].id, 6);
    }

    // The server replaces the whole rule: its calendar, command, the attributes the form does
    // not edit and keys this client does not model go back as read; only "alarms" goes, with
    // the alarm type.
    void editingKeepsWhatTheFormDoesNotEdit() {
        Json kept = rule(7, "alarm", "Pánico", "firebase", "sos");
        kept["calendarId"] = 3;
        kept["commandId"] = 4;
        kept["attributes"] = {{"sound", "chime"}, {"alarms", "sos"}};
        kept["priority"] = 2;
        rules_ = Json::array({kept});
        await(controller_->fetchNotifications());
        loadTypes();
        controller_->selectNotification(0);
        auto form = openForm();
        form->pickType(QStringLiteral("geofenceExit"));
        requests_.clear();
        QVERIFY(await(form->submit()));
        // A server without firebase: the rule loses it (naming it would break the server's
        // notifications) and gets web.
        const QString body = R"({"id":7,"attributes":{"sound":"chime"},"description":"Pánico",)"
                             R"("calendarId":3,"always":true,"type":"geofenceExit",)"
                             R"("commandId":4,"notificators":"web","priority":2})";
        QCOMPARE(requests_, QStringList{"PUT /api/notifications/7 " + body});
    }

    void channels_data() {
        QTest::addColumn<std::optional<QStringList>>("offered");
        QTest::addColumn<std::optional<QString>>("rule");
        QTest::addColumn<QStringList>("ticks");  // "+mail", "-command"
        QTest::addColumn<QString>("boxes");      // "type:ticked:locked", joined by " "
        QTest::addColumn<QString>("saved");
        const QStringList plain{"web", "mail", "command"};
        const QStringList push{"web", "mail", "firebase"};
        QTest::newRow("new rule: web only") << std::optional(plain) << std::optional<QString>()
                                            << QStringList() << "web:1:1 mail:0:0 command:0:0"
                                            << "web";
        QTest::newRow("new rule, mail ticked")
            << std::optional(plain) << std::optional<QString>() << QStringList{"+mail"}
            << "web:1:1 mail:1:0 command:0:0"
            << "web,mail";
        QTest::newRow("new rule on a server with firebase")
            << std::optional(push) << std::optional<QString>() << QStringList()
            << "web:1:1 mail:0:0 firebase:1:1"
            << "web,firebase";
        QTest::newRow("firebase dropped where the server has none")
            << std::optional(plain) << std::optional<QString>("firebase") << QStringList()
            << "web:1:1 mail:0:0 command:0:0"
            << "web";
        QTest::newRow("firebase kept where the server has it")
            << std::optional(push) << std::optional<QString>(" firebase , web ") << QStringList()
            << "web:1:1 mail:0:0 firebase:1:1"
            << "firebase,web";
        QTest::newRow("other channels kept, in the rule's order")
            << std::optional(plain) << std::optional<QString>("mail,command") << QStringList()
            << "web:1:1 mail:1:0 command:1:0"
            << "mail,command,web";
        QTest::newRow("a channel unticked goes")
            << std::optional(plain) << std::optional<QString>("mail,web") << QStringList{"-mail"}
            << "web:1:1 mail:0:0 command:0:0"
            << "web";
        QTest::newRow("web cannot be unticked")
            << std::optional(plain) << std::optional<QString>("web") << QStringList{"-web"}
            << "web:1:1 mail:0:0 command:0:0"
            << "web";
        QTest::newRow("a channel the server lacks is kept, and shown")
            << std::optional(plain) << std::optional<QString>("sms,web") << QStringList()
            << "web:1:1 mail:0:0 command:0:0 sms:1:0"
            << "sms,web";
        QTest::newRow("channels not known: web, and the rule's but firebase")
            << std::optional<QStringList>() << std::optional<QString>("firebase,mail")
            << QStringList() << "web:1:1 mail:1:0"
            << "mail,web";
        QTest::newRow("empty parts dropped")
            << std::optional(plain) << std::optional<QString>(" , ,") << QStringList()
            << "web:1:1 mail:0:0 command:0:0"
            << "web";
    }

    void channels() {
        QFETCH(std::optional<QStringList>, offered);
        QFETCH(std::optional<QString>, rule);
        QFETCH(QStringList, ticks);
        QFETCH(QString, boxes);
        QFETCH(QString, saved);
        NotificationChannels channels(offered, rule);
        for (const QString& tick : ticks) channels.setChecked(tick.mid(1), tick.startsWith('+'));
        QStringList shown;
        for (const auto& c : channels.choices())
            shown << QStringLiteral("%1:%2:%3").arg(c.key).arg(int(c.checked)).arg(int(c.locked));
        QCOMPARE(shown.join(' '), boxes);
        QCOMPARE(channels.text(), saved);
    }

    void aRefusedSaveShowsBothToastsInTurn_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("first");
        // A 400's first line names no cause known here: the general text.
        QTest::newRow("create") << false
                                << "Error: No se pudo crear la notificación: el servidor "
                                   "rechazó la operación";
        QTest::newRow("update") << true
                                << "Error: No se pudo actualizar la notificación: el servidor "
                                   "rechazó la operación";
    }

    void aRefusedSaveShowsBothToastsInTurn() {
        QFETCH(bool, editing);
        QFETCH(QString, first);
        await(controller_->fetchNotifications());
        loadTypes();
        if (editing) controller_->selectNotification(0);
        auto form = openForm();
        form->setAlways(true);
        form->setDescription("Nueva");
        refuseStatus_ = 400;
        QVERIFY(!await(form->submit()));
        QCOMPARE(shownToasts(), (QStringList{first, "Error: No se pudo guardar la notificación"}));
        // Nothing changed: the form keeps its input, the list its rules.
        QCOMPARE(form->description(), QStringLiteral("Nueva"));
        QCOMPARE(controller_->count(), 2);
        QCOMPARE(controller_->notifications()[1].description, std::optional<QString>("Entradas"));
        QCOMPARE(controller_->notifications()[0].description, std::optional<QString>());
    }

    void typesArrivingLaterStartAnUntouchedFormOnly() {
        // Creating, types not there yet: no type until they arrive, then the first.
        auto waiting = openForm();
        QCOMPARE(waiting->selectedType(), QString());
        QCOMPARE(waiting->typeIndex(), -1);
        // Has to be in place before the types load, or the signal would be missed.
        QSignalSpy typesShown(waiting.get(), &NotificationForm::typesChanged);
        loadTypes();
        QCOMPARE(typesShown.count(), 1);
        QCOMPARE(waiting->selectedType(), QStringLiteral("geofenceEnter"));
        QCOMPARE(waiting->typeLabels(),
                 (QStringList{"Entrada a geocerca", "Alarma", "Salida de geocerca"}));
        // A choice of the user survives the types loading again.
        waiting->pickType(2);
        waiting->setAlways(true);
        // geofenceExit moves from index 2 to 1. The form keeps the type and finds its index again,
        // so a kept index would now point outside the list.
        types_ = Json::array({{{"type", "alarm"}}, {{"type", "geofenceExit"}}});
        loadTypes();
        QCOMPARE(waiting->selectedType(), QStringLiteral("geofenceExit"));
        QCOMPARE(waiting->typeIndex(), 1);
        QVERIFY(waiting->always());

        // Editing: the rule's values, whatever the types say later.
        await(controller_->fetchNotifications());
        controller_->selectNotification(1);
        auto editing = openForm();
        QCOMPARE(editing->selectedType(), QStringLiteral("geofenceEnter"));
        QCOMPARE(editing->typeIndex(), -1);  // not among the server's types now
        QCOMPARE(editing->description(), QStringLiteral("Entradas"));
        QVERIFY(!editing->showAlarm());
        types_ = Json::array({{{"type", "geofenceEnter"}}});
        loadTypes();
        QCOMPARE(editing->selectedType(), QStringLiteral("geofenceEnter"));
        // The index follows the new types although the selected type itself did not change.
        QCOMPARE(editing->typeIndex(), 0);
    }

    void typesThatCannotBeLoadedKeepTheOldOnes() {
        loadTypes();
        types_ = Json::object({{"type", "alarm"}});  // not a list
        loadTypes();
        QCOMPARE(shownToasts(),
                 QStringList{"Error: No se pudieron obtener los tipos de notificación"});
        QCOMPARE(controller_->notificationTypes().size(), std::size_t(3));
    }
};

VELMO_TEST_GUILESS_MAIN(TestNotificationRules)
#include "tst_notification_rules.moc"
