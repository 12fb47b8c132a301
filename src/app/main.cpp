#include <QDebug>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/frame_stats_recorder.h"
#include "app/my_app.h"
#include "app/single_instance.h"
#include "base/qt_scheduler.h"
#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/services/color_scheme_service.h"
#include "core/services/desktop_messaging_client.h"
#include "core/services/push_notification_service.h"
#include "core/services/qt_location_service.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"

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
    QGuiApplication::setOrganizationName(QStringLiteral("Velmo"));
    QGuiApplication::setApplicationName(QStringLiteral("velmo"));

    // One program per user: a second start brings the running window to the front and leaves.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (!instance.claim()) {
        std::fprintf(stderr, "velmo: already running; its window was brought to the front\n");
        return 0;
    }

    ServiceContainer container;

    // 2. The environment file: the user's own, else the one among the application's assets.
    AppConfig config;
    try {
        config = AppConfig::loadFirst(AppConfig::searchPaths());
    } catch (const AppException& e) {
        return startupFailure(QStringLiteral("the configuration"), e.message());
    }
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
    container
        .putInstance<ColorSchemeService>([] { return std::make_shared<ColorSchemeService>(); },
                                         true)
        ->start();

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
    auto notifications = container.putInstance<LocalNotifications>(
        [] { return std::make_shared<LocalNotifications>(); }, true);
    notifications->initializeLocalNotificaitons(appTitle);

    // 7. The user interface, at route "/".
    MyApp root(container);
    if (qEnvironmentVariableIsSet("VELMO_EXIT_AFTER_FIRST_FRAME")) {
        // Start-up measurement: quit once the first frame is on screen.
        QObject::connect(&root, &MyApp::firstFrameDrawn, &app, &QGuiApplication::quit,
                         Qt::QueuedConnection);
    }
    if (!root.start())
        return startupFailure(QStringLiteral("the window"),
                              QStringLiteral("the first screen could not be built"));
    QObject::connect(&instance, &SingleInstance::activationRequested, &root, &MyApp::bringToFront);
    std::unique_ptr<FrameStatsRecorder> frameStats;
    if (const QString path = qEnvironmentVariable("VELMO_FRAME_STATS"); !path.isEmpty()) {
        // Frame-time measurement for the benchmarks.
        frameStats = std::make_unique<FrameStatsRecorder>(root.window(), path);
    }
    return app.exec();
}
