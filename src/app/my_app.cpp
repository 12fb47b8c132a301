#include "app/my_app.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/window_placement.h"
#include "app/window_shortcuts.h"
#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/routing/qml_screen_host.h"
#include "core/services/color_scheme_service.h"
#include "core/services/toast_service.h"
#include "modules/auth/controllers/session_dialog.h"
#include "routes/app_pages.h"
#include "ui/view_engine.h"

MyApp::MyApp(ServiceContainer& container, QObject* parent)
    : QObject(parent), container_(container) {}

// The placement is saved first, while the engine still owns a live window. The navigator goes
// before the host because it was given a raw pointer to it.
MyApp::~MyApp() {
    if (placement_) placement_->save();
    placement_.reset();
    navigator_.reset();
    host_.reset();
}

void MyApp::showHomeMap() {
    const QString home = QStringLiteral("/home");
    // When the home map is not on the stack, as on the server screen, the routes stay as they are
    // and only the window comes forward.
    if (navigator_->stack().contains(home)) {
        // A back() that returns false ends the loop, so a refused step cannot spin forever.
        while (navigator_->currentRoute() != home && navigator_->back()) {
        }
    }
    WindowPlacement::bringToFront(window_);
}

bool MyApp::start(const QString& firstRoute) {
    prepareViewEngine(engine_);
    const auto config = container_.find<AppConfig>();
    engine_.setInitialProperties({
        {QStringLiteral("appTitle"),
         config->value(QStringLiteral("APP_NAME"), QStringLiteral("Norvex"))},
        {QStringLiteral("toasts"),
         QVariant::fromValue<QObject*>(container_.find<ToastService>().get())},
        {QStringLiteral("session"),
         QVariant::fromValue<QObject*>(container_.isRegistered<SessionDialog>()
                                           ? container_.find<SessionDialog>().get()
                                           : nullptr)},
        {QStringLiteral("colorScheme"),
         QVariant::fromValue<QObject*>(container_.isRegistered<ColorSchemeService>()
                                           ? container_.find<ColorSchemeService>().get()
                                           : nullptr)},
    });
    engine_.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml")));
    if (engine_.rootObjects().isEmpty()) return false;
    window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
    if (!window_) return false;
    auto* pages = window_->findChild<QQuickItem*>(QStringLiteral("pages"));
    if (!pages) return false;

    placement_ = std::make_unique<WindowPlacement>(window_, settings_);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { placement_->save(); });
    placement_->restoreAndShow();
    auto* keys = new WindowShortcuts(window_);
    connect(keys, &WindowShortcuts::quitRequested, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);

    host_ = std::make_unique<QmlScreenHost>(&engine_, pages);
    navigator_ = std::make_unique<Navigator>(container_, AppPages::routes(), host_.get());
    container_.putInstance<Navigator>(
        [this] { return std::shared_ptr<Navigator>(navigator_.get(), [](Navigator*) {}); }, true);

    // onReady hooks and route removals wait for a drawn frame. frameSwapped comes from the
    // render thread, hence the queued connection.
    connect(
        window_, &QQuickWindow::frameSwapped, this,
        [this] {
            if (firstFrame_) {
                firstFrame_ = false;
                emit firstFrameDrawn();
            }
            container_.frameDrawn();
            navigator_->frameDrawn();
        },
        Qt::QueuedConnection);
    connect(&container_, &ServiceContainer::frameRequested, window_, &QQuickWindow::update);

    // A click on an event's desktop notification brings the window up on the home map; the
    // device store selects the device.
    if (container_.isRegistered<LocalNotifications>()) {
        connect(container_.find<LocalNotifications>().get(), &LocalNotifications::deviceActivated,
                this, [this] { showHomeMap(); });
    }

    return navigator_->offAllNamed(firstRoute);
}

void MyApp::bringToFront() {
    // window_ is null until start() has loaded the window; a call before that does nothing.
    if (window_) WindowPlacement::bringToFront(window_);
}
