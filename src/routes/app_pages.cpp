#include "routes/app_pages.h"

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/home/bindings/home_binding.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/maps/controller/base_map_controller.h"
#include "modules/notifications/bindings/notifications_binding.h"
#include "modules/notifications/controllers/notifications_controllers.h"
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
                           {QStringLiteral("appName"), appName(c, QStringLiteral("Norvex"))}};
    };
    table.push_back(login);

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
    table.push_back(route(QStringLiteral("/device"), QStringLiteral("DevicePage")));
    table.push_back(
        route(QStringLiteral("/device/geofence"), QStringLiteral("DeviceGeofencesPage")));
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
    table.push_back(route(QStringLiteral("/geofences"), QStringLiteral("GeofencesPage")));
    table.push_back(route(QStringLiteral("/geofence"), QStringLiteral("GeofencePage")));
    table.push_back(route(QStringLiteral("/commands"), QStringLiteral("CommandsPage")));
    table.push_back(route(QStringLiteral("/reports"), QStringLiteral("ReportsPage")));
    table.push_back(route(QStringLiteral("/reports/route"), QStringLiteral("ReplayRutaPage")));
    table.push_back(route(QStringLiteral("/reports/events"), QStringLiteral("EventsPage")));
    table.push_back(route(QStringLiteral("/reports/event"), QStringLiteral("EventPage")));
    table.push_back(route(QStringLiteral("/reports/trips"), QStringLiteral("TripsPage")));
    table.push_back(route(QStringLiteral("/reports/stops"), QStringLiteral("StopsPage")));
    table.push_back(route(QStringLiteral("/reports/stop"), QStringLiteral("StopPage")));
    table.push_back(route(QStringLiteral("/reports/summarys"), QStringLiteral("SummaryPage")));
    auto details = route(QStringLiteral("/details"), QStringLiteral("DetailsPage"),
                         screenUrl(QStringLiteral("Details"), QStringLiteral("DetailsPage.qml")));
    details.finds = [](ServiceContainer& c) {
        return QVariantMap{{QStringLiteral("devicesController"), object<DevicesController>(c)}};
    };
    table.push_back(details);
    return table;
}
