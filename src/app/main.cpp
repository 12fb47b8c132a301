#include <QDebug>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/frame_stats_recorder.h"
#include "app/my_app.h"
#include "app/single_instance.h"
#include "app/toolkit_translations.h"
#include "app/tour_probe.h"
#include "base/qt_scheduler.h"
#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/config/server_address.h"
#include "core/container/service_container.h"
#include "core/services/canberra_sound_player.h"
#include "core/services/color_scheme_service.h"
#include "core/services/desktop_messaging_client.h"
#include "core/services/push_notification_service.h"
#include "core/services/qt_location_service.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "modules/auth/bindings/auth_binding.h"
#include "ui/view_settings.h"

namespace {

int startupFailure(const QString& step, const QString& why) {
    std::fprintf(stderr, "velmo: start-up stopped at %s: %s\n", qPrintable(step), qPrintable(why));
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    // 1. The user-interface binding.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    // Qt's own dialogs and buttons speak the application's language.
    ToolkitTranslations toolkitTexts;
    toolkitTexts.install();
    QGuiApplication::setOrganizationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationName(QStringLiteral("velmo"));
    // The desktop groups the window with the package's launcher by this name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.velmo.Velmo"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(
        QStringLiteral("io.velmo.Velmo"), QIcon(QStringLiteral(":/qt/qml/Velmo/Ui/logo.svg"))));

    // One program per user: a second start brings the running window to the front and leaves.
    QString noSocketDir;
    SingleInstance instance(SingleInstance::defaultSocketPath(&noSocketDir));
    if (!noSocketDir.isEmpty())
        std::fprintf(stderr, "velmo: no private place for the single-instance socket: %s\n",
                     qPrintable(noSocketDir));
    if (!instance.claim()) {
        std::fprintf(stderr, "velmo: already running; its window was brought to the front\n");
        return 0;
    }

    ServiceContainer container;

    // 2. The environment file: the user's own, else the one among the application's assets.
    // Without one that names a usable server the program asks for the server itself; the
    // console still says why, for whoever started it from a terminal.
    QString configLine;
    AppConfig config = AppConfig::loadForStartup(AppConfig::searchPaths(), &configLine);
    if (!configLine.isEmpty())
        std::fprintf(stderr, "velmo: %s; asking for the server\n", qPrintable(configLine));
    const auto server = ServerAddress::check(config.value(QStringLiteral("API_URL"), QString()));
    if (configLine.isEmpty() && !server.ok()) {
        std::fprintf(stderr, "velmo: API_URL in %s is not usable (%s); asking for the server\n",
                     qPrintable(config.sourcePath()), qPrintable(server.error));
    }
    const QString firstRoute = server.ok() ? QStringLiteral("/") : QStringLiteral("/server");
    const QString appTitle = config.value(QStringLiteral("APP_NAME"), QStringLiteral("Norvex"));
    QGuiApplication::setApplicationDisplayName(appTitle);
    container.putInstance<AppConfig>([&] { return std::make_shared<AppConfig>(config); }, true);

    // 3. Relative-time texts are Spanish: the elapsed-time helpers produce Spanish phrases.
    // 4. Process-wide services that exist before the first screen.
    container.putInstance<Scheduler>([] { return std::make_shared<QtScheduler>(); }, true);
    container.putInstance<SecureStore>(
        [] { return std::make_shared<SecureStore>(QStringLiteral("velmo")); }, true);
    container.putInstance<LocationService>([] { return std::make_shared<QtLocationService>(); },
                                           true);
    container.putInstance<ToastService>(
        [&] { return std::make_shared<ToastService>(*container.find<Scheduler>()); }, true);
    // How the user arranged the screens (the console or the compact view, the fleet pane).
    container.putInstance<ViewSettings>([] { return std::make_shared<ViewSettings>(); }, true);
    container
        .putInstance<ColorSchemeService>([] { return std::make_shared<ColorSchemeService>(); },
                                         true)
        ->start();
    AuthBinding::registerProcessServices(container);

    // 5. Push messages, for the whole run. The desktop offers no push messaging: the service
    // says so in one console line and start-up goes on at once.
    auto push = container.putInstance<PushNotificationService>(
        [&] {
            return std::make_shared<PushNotificationService>(
                container, *container.find<Scheduler>(),
                std::make_unique<DesktopMessagingClient>());
        },
        true);
    QCoro::waitFor(push->init());

    // 6. Desktop notifications.
    // The alarms' sound; without a sound service it says so once and stays quiet.
    container.putInstance<SoundPlayer>(
        []() -> std::shared_ptr<SoundPlayer> { return std::make_shared<CanberraSoundPlayer>(); },
        true);
    auto notifications = container.putInstance<LocalNotifications>(
        [] { return std::make_shared<LocalNotifications>(); }, true);
    notifications->initializeLocalNotificaitons(appTitle);

    // 7. The user interface, at route "/" (or "/server" when no server is configured).
    MyApp root(container);
    if (qEnvironmentVariableIsSet("VELMO_EXIT_AFTER_FIRST_FRAME")) {
        // Start-up measurement: quit once the first frame is on screen.
        QObject::connect(&root, &MyApp::firstFrameDrawn, &app, &QGuiApplication::quit,
                         Qt::QueuedConnection);
    }
    QObject::connect(&instance, &SingleInstance::activationRequested, &root, &MyApp::bringToFront);
    if (!root.start(firstRoute))
        return startupFailure(QStringLiteral("the window"),
                              QStringLiteral("the first screen could not be built"));
    // A request that came while the window did not exist yet is answered now.
    instance.acceptActivations();
    std::unique_ptr<FrameStatsRecorder> frameStats;
    if (const QString path = qEnvironmentVariable("VELMO_FRAME_STATS"); !path.isEmpty()) {
        // Frame-time measurement for the benchmarks.
        frameStats = std::make_unique<FrameStatsRecorder>(root.window(), path);
    }
    std::unique_ptr<TourProbe> tourProbe;
    if (const QString path = qEnvironmentVariable("VELMO_TOUR_SOCKET"); !path.isEmpty()) {
        // The screen tour and the contrast test find the items they click and check.
        tourProbe = std::make_unique<TourProbe>(root.window(), path);
    }
    return app.exec();
}
