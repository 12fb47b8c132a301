#include "routes/app_pages.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/toast_service.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/commands/bindings/commands_binding.h"
#include "modules/commands/controllers/commands_controller.h"
#include "modules/devices/bindings/device_form_binding.h"
#include "modules/devices/controllers/device_form_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/bindings/device_geofences_binding.h"
#include "modules/geofences/bindings/geofences_binding.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/geofences/controller/geofences_map_controller.h"
#include "modules/home/bindings/home_binding.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/notifications/bindings/notifications_binding.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "modules/reports/bindings/reports_binding.h"
#include "modules/reports/controllers/dates_form_controller.h"
#include "modules/reports/controllers/replay_controller.h"
#include "modules/reports/controllers/reports_controller.h"
#include "modules/setup/bindings/server_setup_binding.h"
#include "modules/setup/controllers/server_setup_controller.h"
#include "modules/splash/splash_binding.h"
#include "modules/websocket/websocket_controller.h"

namespace {

template <class T>
QVariant object(ServiceContainer& c) {
    return QVariant::fromValue<QObject*>(c.find<T>().get());
}

QString appName(ServiceContainer& c, const QString& fallback) {
    return c.find<AppConfig>()->value(QStringLiteral("APP_NAME"), fallback);
}

// The signed-in user's `map` attribute (null when unknown), for the map provider list.
QVariant userMap(ServiceContainer& c) {
    if (!c.isRegistered<AuthController>()) return {};
    auto auth = c.find<AuthController>();
    if (!auth->hasUser() || !auth->user().map) return {};
    return *auth->user().map;
}

template <class B>
std::function<std::unique_ptr<Binding>()> bind() {
    return [] { return std::make_unique<B>(); };
}

RouteDefinition route(QString path, QString screenName, QUrl screen = {}) {
    RouteDefinition r;
    r.path = std::move(path);
    r.screenName = std::move(screenName);
    r.screen = std::move(screen);
    return r;
}

// The report form and the report screens above it; only the form has a binding.
void addReportRoutes(std::vector<RouteDefinition>& table) {
    const auto reports = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("reportsController"), object<ReportsController>(c)}};
    };
    const auto withMap = [reports](ServiceContainer& c) {
        auto found = reports(c);
        found.insert(QStringLiteral("baseMapController"), object<BaseMapController>(c));
        return found;
    };
    auto form =
        route(QStringLiteral("/reports"), QStringLiteral("ReportsPage"),
              AppPages::screenUrl(QStringLiteral("Reports"), QStringLiteral("ReportsPage.qml")));
    form.binding = bind<ReportsBinding>();
    form.finds = [reports](ServiceContainer& c) {
        auto found = reports(c);
        found.insert(QStringLiteral("datesFormController"), object<DatesFormController>(c));
        return found;
    };
    table.push_back(form);
    auto replay =
        route(QStringLiteral("/reports/route"), QStringLiteral("ReplayRutaPage"),
              AppPages::screenUrl(QStringLiteral("Reports"), QStringLiteral("ReplayRutaPage.qml")));
    replay.finds = [withMap](ServiceContainer& c) {
        auto found = withMap(c);
        found.insert(QStringLiteral("replayController"), object<ReplayController>(c));
        return found;
    };
    table.push_back(replay);
    const struct {
        const char* path;
        const char* page;
        bool map;
    } screens[] = {
        {"/reports/events", "EventsPage", false}, {"/reports/event", "EventPage", true},
        {"/reports/trips", "TripsPage", false},   {"/reports/stops", "StopsPage", false},
        {"/reports/stop", "StopPage", true},      {"/reports/summarys", "SummaryPage", false}};
    for (const auto& s : screens) {
        auto r = route(QString::fromLatin1(s.path), QString::fromLatin1(s.page),
                       AppPages::screenUrl(QStringLiteral("Reports"),
                                           QString::fromLatin1(s.page) + QStringLiteral(".qml")));
        if (s.map)
            r.finds = withMap;
        else
            r.finds = reports;
        table.push_back(r);
    }
}

}  // namespace

QUrl AppPages::screenUrl(const QString& module, const QString& qmlFile) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/%1/%2").arg(module, qmlFile));
}

std::vector<RouteDefinition> AppPages::routes() {
    std::vector<RouteDefinition> table;

    auto splash = route(QStringLiteral("/"), QStringLiteral("SplashPage"),
                        screenUrl(QStringLiteral("Splash"), QStringLiteral("SplashPage.qml")));
    splash.binding = bind<SplashBinding>();
    splash.finds = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("appName"), appName(c, QStringLiteral("Velmo"))}};
    };
    table.push_back(splash);

    auto login = route(QStringLiteral("/login"), QStringLiteral("LoginPage"),
                       screenUrl(QStringLiteral("Auth"), QStringLiteral("LoginPage.qml")));
    login.binding = bind<AuthBinding>();
    login.finds = [](ServiceContainer& c) {
        // Without APP_NAME the heading shows the window's own default title.
        return QVariantMap{{QStringLiteral("authController"), object<AuthController>(c)},
                           {QStringLiteral("appName"), appName(c, QStringLiteral("Norvex"))},
                           {QStringLiteral("serverAddress"),
                            c.find<AppConfig>()->value(QStringLiteral("API_URL"), QString())}};
    };
    table.push_back(login);

    // The server's address: at the first run, and from the login screen's "Cambiar servidor".
    auto server = route(QStringLiteral("/server"), QStringLiteral("ServerSetupPage"),
                        screenUrl(QStringLiteral("Setup"), QStringLiteral("ServerSetupPage.qml")));
    server.binding = bind<ServerSetupBinding>();
    server.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("serverSetupController"), object<ServerSetupController>(c)}};
    };
    table.push_back(server);

    auto account = route(QStringLiteral("/account"), QStringLiteral("AccountPage"),
                         screenUrl(QStringLiteral("Auth"), QStringLiteral("AccountPage.qml")));
    account.finds = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("authController"), object<AuthController>(c)}};
    };
    table.push_back(account);

    auto home = route(QStringLiteral("/home"), QStringLiteral("HomePage"),
                      screenUrl(QStringLiteral("Home"), QStringLiteral("HomePage.qml")));
    home.binding = bind<HomeBinding>();
    home.finds = [](ServiceContainer& c) {
        // The home map's link is looked up here so that it is tied to the home route, not to
        // whichever route is current when the first live update arrives.
        c.find<HomeMapLink>();
        return QVariantMap{
            {QStringLiteral("webSocketController"), object<WebSocketController>(c)},
            {QStringLiteral("devicesController"), object<DevicesController>(c)},
            {QStringLiteral("homeUiController"), object<HomeUiController>(c)},
            {QStringLiteral("homeMapController"), object<HomeMapController>(c)},
            {QStringLiteral("baseMapController"), object<BaseMapController>(c)},
            {QStringLiteral("geofencesController"), object<GeofencesControllers>(c)},
            {QStringLiteral("userMap"), userMap(c)},
        };
    };
    table.push_back(home);
    auto device = route(QStringLiteral("/device"), QStringLiteral("DevicePage"),
                        screenUrl(QStringLiteral("Devices"), QStringLiteral("DevicePage.qml")));
    device.binding = bind<DeviceFormBinding>();
    device.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("deviceFormController"), object<DeviceFormController>(c)}};
    };
    table.push_back(device);
    auto deviceGeofences =
        route(QStringLiteral("/device/geofence"), QStringLiteral("DeviceGeofencesPage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("DeviceGeofencesPage.qml")));
    deviceGeofences.binding = bind<DeviceGeofencesBinding>();
    deviceGeofences.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("devicesController"), object<DevicesController>(c)},
            {QStringLiteral("geofencesController"), object<GeofencesControllers>(c)}};
    };
    table.push_back(deviceGeofences);
    auto notifications =
        route(QStringLiteral("/notifications"), QStringLiteral("NotificationsPage"),
              screenUrl(QStringLiteral("Notifications"), QStringLiteral("NotificationsPage.qml")));
    notifications.binding = bind<NotificationsBinding>();
    notifications.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("notificationsController"), object<NotificationsControllers>(c)}};
    };
    table.push_back(notifications);
    // The form has no binding: it uses the controller of "/notifications".
    auto notification =
        route(QStringLiteral("/notification"), QStringLiteral("NotificationPage"),
              screenUrl(QStringLiteral("Notifications"), QStringLiteral("NotificationPage.qml")));
    notification.finds = notifications.finds;
    table.push_back(notification);
    auto geofences =
        route(QStringLiteral("/geofences"), QStringLiteral("GeofencesPage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("GeofencesPage.qml")));
    geofences.binding = bind<GeofencesBinding>();
    geofences.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("geofencesController"), object<GeofencesControllers>(c)}};
    };
    table.push_back(geofences);
    // The editor has no binding: its map controller is the list route's registration.
    auto geofence =
        route(QStringLiteral("/geofence"), QStringLiteral("GeofencePage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("GeofencePage.qml")));
    geofence.finds = [](ServiceContainer& c) {
        return QVariantMap{
            {QStringLiteral("geofencesController"), object<GeofencesControllers>(c)},
            {QStringLiteral("geofencesMapController"), object<GeofencesMapController>(c)},
            {QStringLiteral("baseMapController"), object<BaseMapController>(c)},
            {QStringLiteral("toastService"), object<ToastService>(c)}};
    };
    table.push_back(geofence);
    auto commands =
        route(QStringLiteral("/commands"), QStringLiteral("CommandsPage"),
              screenUrl(QStringLiteral("Commands"), QStringLiteral("CommandsPage.qml")));
    commands.binding = bind<CommandsBinding>();
    commands.finds = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("devicesController"), object<DevicesController>(c)},
                           {QStringLiteral("commandsController"), object<CommandsController>(c)}};
    };
    table.push_back(commands);
    addReportRoutes(table);
    auto details = route(QStringLiteral("/details"), QStringLiteral("DetailsPage"),
                         screenUrl(QStringLiteral("Details"), QStringLiteral("DetailsPage.qml")));
    details.finds = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("devicesController"), object<DevicesController>(c)}};
    };
    table.push_back(details);
    return table;
}
