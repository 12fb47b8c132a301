// Controllers closed while one of their flows waits: once the wait ends, nothing of the closed
// controller runs. No toast, no route, no further request, no signal of the controller; and
// when the close destroyed the controller, nothing touches its memory (the asan build reports
// a use after free). What a flow does beyond its controller (the device store taking a saved
// record, the toast of a command that did not leave) still happens.
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "core/routing/navigator.h"
#include "core/services/secure_store.h"
#include "core/services/session_user.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/commands/controllers/commands_controller.h"
#include "modules/devices/controllers/device_form_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/devices/controllers/home_map_link.h"
#include "modules/geofences/bindings/device_geofences_binding.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "modules/setup/controllers/server_setup_controller.h"
#include "modules/splash/splash_binding.h"
#include "modules/splash/splash_controller.h"
#include "quick_helpers.h"
#include "records/models/geofence_model.h"
#include "records/models/notification_model.h"
#include "session_harness.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// A flow's task, whatever it yields: done once the flow is over.
template <class T>
QCoro::Task<void> ended(QCoro::Task<T> task) {
    co_await std::move(task);
}

QByteArray record(const char* name) {
    QFile file(QStringLiteral(VELMO_SOURCE_DIR "/tests/support/fixtures/records/") +
               QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", name);
    return file.readAll();
}

// The home map's flight to a device, ended by the test: arrived, or interrupted.
class HeldFlight : public QObject, public HomeMapLink {
    Q_OBJECT
public:
    int flights = 0;

    QCoro::Task<bool> centerToDevice(PositionModel, double) override {
        ++flights;
        co_await qCoro(this, &HeldFlight::ended);
        co_return arrived_;
    }
    void setMarker(const DeviceModel&, const PositionModel&) override {}
    void setMarkers(std::vector<DeviceMarker>) override {}
    void onEventPopupShow(const EventModel&) override {}
    void end(bool arrived) {
        arrived_ = arrived;
        emit ended();
    }

signals:
    void ended();

private:
    bool arrived_ = false;
};

// The names of the signals an object emitted since this log was made.
class SignalLog {
public:
    explicit SignalLog(QObject* object) {
        if (!object) return;
        const QMetaObject* meta = object->metaObject();
        for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            spies_.push_back(
                {QString::fromLatin1(method.name()), std::make_unique<QSignalSpy>(object, method)});
        }
    }
    QStringList emitted() const {
        QStringList names;
        for (const auto& [name, spy] : spies_)
            if (spy->count() > 0) names << name;
        return names;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies_;
};

}  // namespace

class TestClosedWhileWaiting : public QObject {
    Q_OBJECT

    // A tracking server on 127.0.0.1. The request named by hold_ ("METHOD /path") waits until
    // release(); every other one is answered at once, as a server that accepts everything.
    QHttpServer server_;
    QString base_;
    QString hold_;
    QStringList seen_;  // "METHOD /path" of every request, in order
    std::vector<std::unique_ptr<QHttpServerResponder>> held_;
    QByteArray device_;  // the first record of devices.json

    std::unique_ptr<SessionHarness> h_;
    std::shared_ptr<HeldFlight> flight_;

    static QString line(const QHttpServerRequest& request) {
        QString method;
        switch (request.method()) {
            case QHttpServerRequest::Method::Get:
                method = QStringLiteral("GET");
                break;
            case QHttpServerRequest::Method::Post:
                method = QStringLiteral("POST");
                break;
            case QHttpServerRequest::Method::Put:
                method = QStringLiteral("PUT");
                break;
            case QHttpServerRequest::Method::Delete:
                method = QStringLiteral("DELETE");
                break;
            default:
                method = QStringLiteral("OTHER");
        }
        return method + u' ' + request.url().path();
    }

    void answer(const QString& request, bool refused, QHttpServerResponder& responder) {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        const auto is = [&request](const char* text) { return request == QLatin1String(text); };
        const auto starts = [&request](const char* text) {
            return request.startsWith(QLatin1String(text));
        };
        if (refused) {
            status = 500;
            body = R"({"error":"refused"})";
        } else if (is("POST /api/session")) {
            body = record("user.json");
            headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("JSESSIONID=held; Path=/"));
        } else if (is("GET /api/session") || starts("PUT /api/users/")) {
            body = record("user.json");
        } else if (is("GET /api/devices")) {
            body = record("devices.json");
        } else if (is("GET /api/positions")) {
            body = '[' + record("position.json") + ']';
        } else if (is("GET /api/geofences")) {
            body = '[' + record("geofence.json") + ']';
        } else if (is("POST /api/geofences") || starts("PUT /api/geofences/")) {
            body = record("geofence.json");
        } else if (starts("GET /api/notifications")) {
            body = "[]";
        } else if (is("POST /api/notifications") || starts("PUT /api/notifications/")) {
            body = record("notification.json");
        } else if (request.endsWith(QLatin1String(" /api/permissions"))) {
            status = 204;
        } else if (is("GET /api/commands/types")) {
            body = R"([{"type":"engineStop"},{"type":"engineResume"}])";
        } else if (is("POST /api/commands/send")) {
            body = "{}";
        } else if (starts("PUT /api/devices/")) {
            body = device_;
        } else {
            status = 404;
            body = R"({"error":"not found"})";
        }
        responder.writeStatusLine(QHttpServerResponder::StatusCode(status));
        headers << qMakePair(QByteArray("Content-Type"), QByteArray("application/json"));
        for (const auto& [name, value] : headers) responder.writeHeader(name, value);
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(body);
    }

    void release(bool refused) {
        for (auto& responder : std::exchange(held_, {})) answer(hold_, refused, *responder);
    }

    ServiceContainer& container() { return h_->container; }

    // What several flows need first: a signed-in user; the fleet, with device 7 selected.
    void signIn() {
        await(container().find<AuthController>()->checkLoginStatus());
        QVERIFY(container().find<AuthController>()->hasUser());
    }
    void loadFleet() {
        auto devices = container().find<DevicesController>();
        QVERIFY(await(devices->getDevices()));
        // The positions load behind the list: the selection's flight needs device 7's.
        QTRY_VERIFY(!devices->positionsLoading());
        QVERIFY(devices->getPosition(7));
        devices->updateDeviceInList(*devices->getDeviceById(7));
    }
    // The controller of a route, opened the way the application opens it.
    template <class T>
    std::shared_ptr<Controller> screen(const char* path) {
        if (!h_->navigator->toNamed(QString::fromLatin1(path))) return {};
        return container().find<T>();
    }
    void closeSession() {
        container().remove<SessionUser>(true);
        container().remove<AuthController>(true);
    }

    struct Case {
        const char* name;
        // What the flow waits on: "METHOD /path", the map's flight ("flight"), or, when empty,
        // the secure store or a timer, waited on as soon as the flow has started.
        QString held;
        std::function<void(TestClosedWhileWaiting&)> prepare;
        std::function<std::shared_ptr<Controller>(TestClosedWhileWaiting&)> open;
        // The flow's task; none for a flow that is only started.
        std::function<std::optional<QCoro::Task<void>>(Controller&)> start;
        std::function<void(TestClosedWhileWaiting&)> close;
        // Toasts shown once the wait ended with an answer, and with a refusal (an interrupted
        // flight); all from work beyond the closed controller.
        QStringList answered = {};
        QStringList refused = {};
    };

    static const std::vector<Case>& cases() {
        using T = TestClosedWhileWaiting;
        const auto auth = [](T& t) -> std::shared_ptr<Controller> {
            return t.container().find<AuthController>();
        };
        const auto devices = [](T& t) -> std::shared_ptr<Controller> {
            return t.container().find<DevicesController>();
        };
        const auto geofences = [](T& t) -> std::shared_ptr<Controller> {
            DeviceGeofencesBinding().dependencies(t.container());  // the link requests
            return t.container().find<GeofencesControllers>();
        };
        const auto rules = [](T& t) {
            return t.screen<NotificationsControllers>("/notifications");
        };
        const auto commands = [](T& t) { return t.screen<CommandsController>("/commands"); };
        const auto closeAuth = [](T& t) { t.closeSession(); };
        const auto closeDevices = [](T& t) { t.container().remove<DevicesController>(true); };
        const auto closeGeofences = [](T& t) { t.container().remove<GeofencesControllers>(true); };
        const auto closeRules = [](T& t) { t.container().remove<NotificationsControllers>(true); };
        const auto closeCommands = [](T& t) { t.container().remove<CommandsController>(true); };
        const auto signIn = [](T& t) { t.signIn(); };
        const auto fleet = [](T& t) { t.loadFleet(); };
        const auto geofence = [] {
            return GeofenceModel::fromJson(Json::parse(record("geofence.json")));
        };
        const QList<LatLng> triangle{{19.5, -99.1}, {19.6, -99.1}, {19.6, -99.2}};

        static const std::vector<Case> all = {
            {"sign-in",
             "POST /api/session",
             {},
             auth,
             [](Controller& c) {
                 return ended(static_cast<AuthController&>(c).login("ana@example.com", "x"));
             },
             closeAuth},
            // The geofence store stays open: its own answer counts, the sign-in's does not.
            {"sign-in, the geofences",
             "GET /api/geofences",
             {},
             auth,
             [](Controller& c) {
                 return ended(static_cast<AuthController&>(c).login("ana@example.com", "x"));
             },
             closeAuth,
             {},
             {"Error: No se pudieron obtener las geocercas"}},
            {"session check",
             "GET /api/session",
             {},
             auth,
             [](Controller& c) {
                 return ended(static_cast<AuthController&>(c).checkLoginStatus());
             },
             closeAuth},
            {"password change", "PUT /api/users/1", signIn, auth,
             [](Controller& c) {
                 return ended(static_cast<AuthController&>(c).updatePassword("nueva"));
             },
             closeAuth},
            {"sign-out", "DELETE /api/session", signIn, auth,
             [](Controller& c) { return ended(static_cast<AuthController&>(c).logout()); },
             closeAuth},
            {"splash wait",
             "",
             {},
             [](T& t) -> std::shared_ptr<Controller> {
                 return t.container().find<SplashController>();
             },
             [](Controller& c) { return ended(static_cast<SplashController&>(c).checkAuth()); },
             [](T& t) { t.container().remove<SplashController>(true); }},
            {"server address",
             "",
             {},
             [](T& t) { return t.screen<ServerSetupController>("/server"); },
             [](Controller& c) {
                 return ended(static_cast<ServerSetupController&>(c).save("http://127.0.0.1:9"));
             },
             [](T& t) { t.container().remove<ServerSetupController>(true); }},
            {"devices",
             "GET /api/devices",
             {},
             devices,
             [](Controller& c) { return ended(static_cast<DevicesController&>(c).getDevices()); },
             closeDevices},
            {"positions",
             "GET /api/positions",
             {},
             devices,
             [](Controller& c) { return ended(static_cast<DevicesController&>(c).getDevices()); },
             closeDevices},
            {"device selection", "flight", fleet, devices,
             [](Controller& c) {
                 auto& store = static_cast<DevicesController&>(c);
                 return ended(store.selectDevice(*store.getDeviceById(7)));
             },
             closeDevices},
            {"device save",
             "PUT /api/devices/7",
             fleet,
             [](T& t) { return t.screen<DeviceFormController>("/device"); },
             [](Controller& c) -> std::optional<QCoro::Task<void>> {
                 auto& form = static_cast<DeviceFormController&>(c);
                 form.setName(QStringLiteral("Guardado al cerrar"));
                 form.submit();
                 return std::nullopt;
             },
             [](T& t) { t.container().remove<DeviceFormController>(true); },
             {"Éxito: Dispositivo actualizado correctamente"},
             {"Error: No se pudo actualizar el dispositivo: Exception: Error al actualizar "
              "dispositivo: Exception: Error al actualizar dispositivo"}},
            {"geofences",
             "GET /api/geofences",
             {},
             geofences,
             [](Controller& c) {
                 return ended(static_cast<GeofencesControllers&>(c).fetchGeofences());
             },
             closeGeofences},
            {"new geofence",
             "POST /api/geofences",
             {},
             geofences,
             [triangle](Controller& c) {
                 return ended(static_cast<GeofencesControllers&>(c).fetchCreateGeofence(
                     std::nullopt, "Nueva", triangle));
             },
             closeGeofences},
            {"edited geofence",
             "PUT /api/geofences/3",
             {},
             geofences,
             [triangle, geofence](Controller& c) {
                 return ended(static_cast<GeofencesControllers&>(c).fetchUpdateGeofence(
                     std::nullopt, geofence(), "Editada", triangle));
             },
             closeGeofences},
            {"device's geofences", "GET /api/geofences", fleet, geofences,
             [](Controller& c) {
                 return ended(static_cast<GeofencesControllers&>(c).fetchDeviceGeofences());
             },
             closeGeofences},
            {"link",
             "POST /api/permissions",
             {},
             geofences,
             [geofence](Controller& c) {
                 return ended(
                     static_cast<GeofencesControllers&>(c).linkDeviceToGeofence(7, geofence()));
             },
             closeGeofences},
            {"unlink",
             "DELETE /api/permissions",
             {},
             geofences,
             [geofence](Controller& c) {
                 return ended(
                     static_cast<GeofencesControllers&>(c).unlinkDeviceFromGeofence(7, geofence()));
             },
             closeGeofences},
            {"rules",
             "GET /api/notifications",
             {},
             rules,
             [](Controller& c) {
                 return ended(static_cast<NotificationsControllers&>(c).fetchNotifications());
             },
             closeRules},
            {"rule types",
             "GET /api/notifications/types",
             {},
             rules,
             [](Controller& c) {
                 return ended(static_cast<NotificationsControllers&>(c).fetchNotificationsTypes());
             },
             closeRules},
            {"new rule",
             "POST /api/notifications",
             {},
             rules,
             [](Controller& c) {
                 return ended(static_cast<NotificationsControllers&>(c).fetchCreateNotification(
                     std::nullopt, false, "Entradas", "geofenceEnter", "web"));
             },
             closeRules},
            {"edited rule",
             "PUT /api/notifications/4",
             {},
             rules,
             [](Controller& c) {
                 return ended(static_cast<NotificationsControllers&>(c).fetchUpdateNotification(
                     QStringLiteral("sos"), true, "Alarmas",
                     NotificationModel::fromJson(Json::parse(record("notification.json"))), "alarm",
                     "web"));
             },
             closeRules},
            {"engine commands", "GET /api/commands/types", fleet, commands,
             [](Controller& c) {
                 return ended(
                     static_cast<CommandsController&>(c).startGetSavedCommandsSuportedByDevice(7));
             },
             closeCommands},
            {"engine command",
             "POST /api/commands/send",
             fleet,
             commands,
             [](Controller& c) {
                 return ended(static_cast<CommandsController&>(c).toggleEngine(7, "engineStop"));
             },
             closeCommands,
             {},
             {"Error: No se pudo enviar el comando"}},
        };
        return all;
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_.setMissingHandler(
            [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                const QString text = line(request);
                seen_ << text;
                if (text == hold_) {
                    held_.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
                    return;
                }
                answer(text, false, responder);
            });
        const quint16 port = server_.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        base_ = QStringLiteral("http://127.0.0.1:%1").arg(port);
        device_ = QByteArray::fromStdString(Json::parse(record("devices.json")).at(0).dump());
    }

    void init() {
        static int run = 0;
        hold_.clear();
        seen_.clear();
        held_.clear();
        h_ = std::make_unique<SessionHarness>(base_, QStringLiteral("velmo-closed-%1-%2")
                                                         .arg(QCoreApplication::applicationPid())
                                                         .arg(++run));
        // The session's services and controllers, as the first route registers them; no frame
        // is drawn, so the splash's own flow never starts.
        SplashBinding().dependencies(container());
        flight_ = std::make_shared<HeldFlight>();
        container().putInstance<HomeMapLink>(
            [f = flight_]() -> std::shared_ptr<HomeMapLink> { return f; }, true);
    }

    void cleanup() {
        // Whatever a failed case left waiting.
        release(false);
        if (flight_) flight_->end(false);
        if (h_) await(h_->store->deleteAll());
        h_.reset();
        flight_.reset();
    }

    void nothingRunsOnAClosedController_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("destroyed");
        const auto& all = cases();
        for (int i = 0; i < int(all.size()); ++i) {
            // A wait on the store or a timer has one ending; a reply or a flight two.
            const bool twoEndings = !all[std::size_t(i)].held.isEmpty();
            for (const bool refused : {false, true}) {
                if (refused && !twoEndings) continue;
                for (const bool destroyed : {false, true}) {
                    const QString name = QStringLiteral("%1, %2, %3")
                                             .arg(QLatin1String(all[std::size_t(i)].name),
                                                  refused ? "refused" : "answered",
                                                  destroyed ? "destroyed" : "closed");
                    QTest::newRow(qPrintable(name)) << i << refused << destroyed;
                }
            }
        }
    }
    void nothingRunsOnAClosedController() {
        QFETCH(int, index);
        QFETCH(bool, refused);
        QFETCH(bool, destroyed);
        const Case& c = cases()[std::size_t(index)];
        if (c.prepare) c.prepare(*this);
        if (QTest::currentTestFailed()) return;
        std::shared_ptr<Controller> controller = c.open(*this);
        QVERIFY(controller);
        const QPointer<Controller> watch = controller.get();
        const bool flight = c.held == QLatin1String("flight");
        if (!flight) hold_ = c.held;

        std::optional<QCoro::Task<void>> task = c.start(*controller);
        if (task) QVERIFY(!task->isReady());
        if (flight)
            QTRY_COMPARE(flight_->flights, 1);
        else if (!c.held.isEmpty())
            QTRY_COMPARE(int(held_.size()), 1);
        // The store's load of positions, which a sign-in starts beside its own requests, has
        // sent its request too: it is the open store's, not the closed controller's.
        if (h_->container.isRegistered<DevicesController>() &&
            h_->container.find<DevicesController>()->positionsLoading())
            QTRY_VERIFY(seen_.contains(QStringLiteral("GET /api/positions")));
        const QString route = h_->navigator->currentRoute();
        const int depth = h_->navigator->depth();
        const qsizetype toasts = h_->allToasts().size();

        if (destroyed) controller.reset();
        c.close(*this);
        QVERIFY(watch.isNull() == destroyed);
        const SignalLog log(controller.get());
        const qsizetype requests = seen_.size();

        if (flight)
            flight_->end(!refused);
        else
            release(refused);
        const QStringList expected = refused ? c.refused : c.answered;
        if (task)
            QTRY_VERIFY(task->isReady());
        else
            QTRY_COMPARE(h_->allToasts().size(), toasts + expected.size());
        // Timers a stray continuation might have started.
        h_->advance(2min);
        QCoreApplication::processEvents();

        QCOMPARE(h_->allToasts().mid(toasts), expected);
        QCOMPARE(h_->navigator->currentRoute(), route);
        QCOMPARE(h_->navigator->depth(), depth);
        QCOMPARE(seen_.mid(requests), QStringList());
        QCOMPARE(log.emitted(), QStringList());
    }
};

VELMO_TEST_MAIN(TestClosedWhileWaiting)
#include "tst_closed_while_waiting.moc"
