#include "routes/app_pages.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/toast_service.h"
#include "modules/alarms/controllers/alarm_desk.h"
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
#include "modules/home/controllers/console_controller.h"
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
#include "page_properties.h"
#include "ui/view_settings.h"

namespace {

// What the route's binding (or an earlier route's) registered, for a screen's property.
template <class T>
T* found(ServiceContainer& c) {
    // The raw pointer carries no ownership: the screen only borrows the object, so something else
    // has to keep it alive for as long as the screen uses it.
    return c.find<T>().get();
}

// How the user arranged the screens: main registers it for the run (a route table made
// without main gets the defaults, kept in the application's settings file).
ViewSettings* viewSettings(ServiceContainer& c) {
    if (!c.isRegistered<ViewSettings>())
        c.putInstance<ViewSettings>([] { return std::make_shared<ViewSettings>(); }, true);
    return found<ViewSettings>(c);
}

// The caller passes the fallback because the screens differ: without APP_NAME the splash screen
// gets "Velmo" and the login screen "Norvex".
QString appName(ServiceContainer& c, const QString& fallback) {
    return c.find<AppConfig>()->value(QStringLiteral("APP_NAME"), fallback);
}

// The signed-in user's `map` attribute (null when unknown), for the map provider list.
QVariant userMap(ServiceContainer& c) {
    // The registration is tested before the lookup, so the home route can open without an
    // AuthController; the provider list then gets a null value.
    if (!c.isRegistered<AuthController>()) return {};
    auto auth = c.find<AuthController>();
    // The order matters: user() is read only once hasUser() holds, and the dereference below needs
    // `map` to be set.
    if (!auth->hasUser() || !auth->user().map) return {};
    return *auth->user().map;
}

// Gives a factory rather than a binding, so nothing is constructed until the route asks for it,
// and each call makes a new B. B must derive from Binding and have a default constructor.
template <class B>
std::function<std::unique_ptr<Binding>()> bind() {
    return [] { return std::make_unique<B>(); };
}

// Fills in the three plain parts of an entry. `binding` and `finds` stay as RouteDefinition leaves
// them, so the caller sets them afterwards where the route needs them.
RouteDefinition route(QString path, QString screenName, QUrl screen = {}) {
    RouteDefinition r;
    r.path = std::move(path);
    r.screenName = std::move(screenName);
    r.screen = std::move(screen);
    return r;
}

// The page name serves twice, as the screen's name and as its file name: "TripsPage" gives the
// file Reports/TripsPage.qml. Renaming the QML file therefore means changing the name passed here
// too.
RouteDefinition reportRoute(const char* path, const char* page) {
    const auto name = QString::fromLatin1(page);
    return route(QString::fromLatin1(path), name,
                 AppPages::screenUrl(QStringLiteral("Reports"), name + QStringLiteral(".qml")));
}

// A report's result list: it finds the report controller.
template <class Properties>
RouteDefinition reportScreen(const char* path, const char* page) {
    auto r = reportRoute(path, page);
    // The lambda captures nothing, so it stays valid after this function returns. Properties must
    // have a member called `reportsController`; a type without one fails to compile instead of
    // failing when the screen opens.
    r.finds = [](ServiceContainer& c) {
        return Properties{.reportsController = found<ReportsController>(c)}.toMap();
    };
    return r;
}

// A report's one position on the map: the report controller and the map's.
template <class Properties>
RouteDefinition reportMapScreen(const char* path, const char* page) {
    auto r = reportRoute(path, page);
    r.finds = [](ServiceContainer& c) {
        // Designated initialisers must follow the order in which the members are declared, so the
        // map controller stands before the report controller. The other property lists here are
        // bound by the same rule.
        return Properties{.baseMapController = found<BaseMapController>(c),
                          .reportsController = found<ReportsController>(c)}
            .toMap();
    };
    return r;
}

// The report form and the report screens above it; only the form has a binding.
void addReportRoutes(std::vector<RouteDefinition>& table) {
    auto form = reportRoute("/reports", "ReportsPage");
    form.binding = bind<ReportsBinding>();
    form.finds = [](ServiceContainer& c) {
        return ReportsPageProperties{.datesFormController = found<DatesFormController>(c),
                                     .reportsController = found<ReportsController>(c)}
            .toMap();
    };
    table.push_back(form);
    auto replay = reportRoute("/reports/route", "ReplayRutaPage");
    replay.finds = [](ServiceContainer& c) {
        return ReplayRutaPageProperties{.baseMapController = found<BaseMapController>(c),
                                        .replayController = found<ReplayController>(c),
                                        .reportsController = found<ReportsController>(c),
                                        .viewSettings = viewSettings(c)}
            .toMap();
    };
    table.push_back(replay);
    table.push_back(reportScreen<EventsPageProperties>("/reports/events", "EventsPage"));
    table.push_back(reportMapScreen<EventPageProperties>("/reports/event", "EventPage"));
    table.push_back(reportScreen<TripsPageProperties>("/reports/trips", "TripsPage"));
    table.push_back(reportScreen<StopsPageProperties>("/reports/stops", "StopsPage"));
    table.push_back(reportMapScreen<StopPageProperties>("/reports/stop", "StopPage"));
    table.push_back(reportScreen<SummaryPageProperties>("/reports/summarys", "SummaryPage"));
}

}  // namespace

// Both names are filled in by one arg() call, so a "%2" inside the module name would not be
// replaced in its turn. Nothing checks that the file exists; a misspelt name still gives a
// well-formed URL.
QUrl AppPages::screenUrl(const QString& module, const QString& qmlFile) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/%1/%2").arg(module, qmlFile));
}

std::vector<RouteDefinition> AppPages::routes() {
    std::vector<RouteDefinition> table;

    auto splash = route(QStringLiteral("/"), QStringLiteral("SplashPage"),
                        screenUrl(QStringLiteral("Splash"), QStringLiteral("SplashPage.qml")));
    splash.binding = bind<SplashBinding>();
    splash.finds = [](ServiceContainer& c) {
        return SplashPageProperties{.appName = appName(c, QStringLiteral("Velmo"))}.toMap();
    };
    table.push_back(splash);

    auto login = route(QStringLiteral("/login"), QStringLiteral("LoginPage"),
                       screenUrl(QStringLiteral("Auth"), QStringLiteral("LoginPage.qml")));
    login.binding = bind<AuthBinding>();
    login.finds = [](ServiceContainer& c) {
        // Without APP_NAME the heading shows the window's own default title.
        return LoginPageProperties{
            .appName = appName(c, QStringLiteral("Norvex")),
            .authController = found<AuthController>(c),
            .serverAddress = c.find<AppConfig>()->value(QStringLiteral("API_URL"), QString())}
            .toMap();
    };
    table.push_back(login);

    // The server's address: at the first run, and from the login screen's "Cambiar servidor".
    auto server = route(QStringLiteral("/server"), QStringLiteral("ServerSetupPage"),
                        screenUrl(QStringLiteral("Setup"), QStringLiteral("ServerSetupPage.qml")));
    server.binding = bind<ServerSetupBinding>();
    server.finds = [](ServiceContainer& c) {
        return ServerSetupPageProperties{.serverSetupController = found<ServerSetupController>(c)}
            .toMap();
    };
    table.push_back(server);

    auto account = route(QStringLiteral("/account"), QStringLiteral("AccountPage"),
                         screenUrl(QStringLiteral("Auth"), QStringLiteral("AccountPage.qml")));
    account.finds = [](ServiceContainer& c) {
        return AccountPageProperties{.authController = found<AuthController>(c)}.toMap();
    };
    table.push_back(account);

    auto home = route(QStringLiteral("/home"), QStringLiteral("HomePage"),
                      screenUrl(QStringLiteral("Home"), QStringLiteral("HomePage.qml")));
    home.binding = bind<HomeBinding>();
    home.finds = [](ServiceContainer& c) {
        // The home map's link is looked up here so that it is tied to the home route, not to
        // whichever route is current when the first live update arrives.
        c.find<HomeMapLink>();
        return HomePageProperties{.alarmDesk = found<AlarmDesk>(c),
                                  .baseMapController = found<BaseMapController>(c),
                                  .consoleController = found<ConsoleController>(c),
                                  .devicesController = found<DevicesController>(c),
                                  .geofencesController = found<GeofencesControllers>(c),
                                  .homeMapController = found<HomeMapController>(c),
                                  .homeUiController = found<HomeUiController>(c),
                                  .userMap = userMap(c),
                                  .webSocketController = found<WebSocketController>(c)}
            .toMap();
    };
    table.push_back(home);
    auto device = route(QStringLiteral("/device"), QStringLiteral("DevicePage"),
                        screenUrl(QStringLiteral("Devices"), QStringLiteral("DevicePage.qml")));
    device.binding = bind<DeviceFormBinding>();
    device.finds = [](ServiceContainer& c) {
        return DevicePageProperties{.deviceFormController = found<DeviceFormController>(c)}.toMap();
    };
    table.push_back(device);
    auto deviceGeofences =
        route(QStringLiteral("/device/geofence"), QStringLiteral("DeviceGeofencesPage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("DeviceGeofencesPage.qml")));
    deviceGeofences.binding = bind<DeviceGeofencesBinding>();
    deviceGeofences.finds = [](ServiceContainer& c) {
        return DeviceGeofencesPageProperties{.devicesController = found<DevicesController>(c),
                                             .geofencesController = found<GeofencesControllers>(c)}
            .toMap();
    };
    table.push_back(deviceGeofences);
    auto notifications =
        route(QStringLiteral("/notifications"), QStringLiteral("NotificationsPage"),
              screenUrl(QStringLiteral("Notifications"), QStringLiteral("NotificationsPage.qml")));
    notifications.binding = bind<NotificationsBinding>();
    notifications.finds = [](ServiceContainer& c) {
        return NotificationsPageProperties{.notificationsController =
                                               found<NotificationsControllers>(c)}
            .toMap();
    };
    table.push_back(notifications);
    // The form has no binding: it uses the controller of "/notifications".
    auto notification =
        route(QStringLiteral("/notification"), QStringLiteral("NotificationPage"),
              screenUrl(QStringLiteral("Notifications"), QStringLiteral("NotificationPage.qml")));
    notification.finds = [](ServiceContainer& c) {
        return NotificationPageProperties{.notificationsController =
                                              found<NotificationsControllers>(c)}
            .toMap();
    };
    table.push_back(notification);
    auto geofences =
        route(QStringLiteral("/geofences"), QStringLiteral("GeofencesPage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("GeofencesPage.qml")));
    geofences.binding = bind<GeofencesBinding>();
    geofences.finds = [](ServiceContainer& c) {
        return GeofencesPageProperties{.devicesController = found<DevicesController>(c),
                                       .geofencesController = found<GeofencesControllers>(c)}
            .toMap();
    };
    table.push_back(geofences);
    // The editor has no binding: its map controller is the list route's registration.
    auto geofence =
        route(QStringLiteral("/geofence"), QStringLiteral("GeofencePage"),
              screenUrl(QStringLiteral("Geofences"), QStringLiteral("GeofencePage.qml")));
    geofence.finds = [](ServiceContainer& c) {
        return GeofencePageProperties{.baseMapController = found<BaseMapController>(c),
                                      .geofencesController = found<GeofencesControllers>(c),
                                      .geofencesMapController = found<GeofencesMapController>(c),
                                      .toastService = found<ToastService>(c),
                                      .viewSettings = viewSettings(c)}
            .toMap();
    };
    table.push_back(geofence);
    auto commands =
        route(QStringLiteral("/commands"), QStringLiteral("CommandsPage"),
              screenUrl(QStringLiteral("Commands"), QStringLiteral("CommandsPage.qml")));
    commands.binding = bind<CommandsBinding>();
    commands.finds = [](ServiceContainer& c) {
        return CommandsPageProperties{.commandsController = found<CommandsController>(c),
                                      .devicesController = found<DevicesController>(c)}
            .toMap();
    };
    table.push_back(commands);
    addReportRoutes(table);
    auto details = route(QStringLiteral("/details"), QStringLiteral("DetailsPage"),
                         screenUrl(QStringLiteral("Details"), QStringLiteral("DetailsPage.qml")));
    details.finds = [](ServiceContainer& c) {
        return DetailsPageProperties{.devicesController = found<DevicesController>(c)}.toMap();
    };
    table.push_back(details);
    return table;
}
