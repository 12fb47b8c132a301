#include "session_harness.h"

#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/routing/qml_screen_host.h"
#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "modules/auth/bindings/auth_binding.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/auth/controllers/session_dialog.h"
#include "routes/app_pages.h"
#include "ui/view_engine.h"
#include "ui/view_settings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

SessionHarness::SessionHarness(const QString& apiUrl, const QString& storeService, bool screens) {
    container.putInstance<AppConfig>(
        [&] {
            // The maps' provider ("Servidor local", chosen when none is stored) is a loopback
            // port where nothing listens: every tile is refused at once, so no test waits on
            // a tile server or reaches a public one. (fleetsim draws tiles too, but its one
            // thread would then draw a screenful of them, about 0.6 s each in the asan build,
            // ahead of the API requests the tests wait for.)
            return std::make_shared<AppConfig>(QHash<QString, QString>{
                {QStringLiteral("API_URL"), apiUrl},
                {QStringLiteral("APP_NAME"), "Velmo"},
                {QStringLiteral("TILE_SERVER_URL"), QString::fromLatin1(kTileServerUrl)}});
        },
        true);
    container.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
    scheduler = static_cast<ManualScheduler*>(container.find<Scheduler>().get());
    store = container.putInstance<SecureStore>(
        [&] { return std::make_shared<SecureStore>(storeService); }, true);
    auto toastService = container.putInstance<ToastService>(
        [&] { return std::make_shared<ToastService>(*scheduler); }, true);
    connect(toastService.get(), &ToastService::shown, this,
            [this](const QString& title, const QString& message) {
                toasts << title + QStringLiteral(": ") + message;
            });
    AuthBinding::registerProcessServices(container);
    auto notifications = container.putInstance<LocalNotifications>(
        [] { return std::make_shared<LocalNotifications>(); }, true);
    notifications->initializeLocalNotificaitons(QStringLiteral("Velmo"));
    // The arrangement of the screens, in a file of this harness's own: the tests of one run
    // share a home directory.
    viewSettings = container.putInstance<ViewSettings>(
        [this] {
            return std::make_shared<ViewSettings>(settingsDir.filePath(QStringLiteral("view.ini")));
        },
        true);
    if (screens) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        engine = std::make_unique<QQmlEngine>();
        prepareViewEngine(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 800);
        host = std::make_unique<QmlScreenHost>(engine.get(), window->contentItem());
        // The dialog of a lost session, over the screens, as the window shows it. Made when it
        // first opens, after the screens: the tests read the first screen as the content
        // item's first child.
        auto session = container.find<SessionDialog>();
        connect(session.get(), &SessionDialog::changed, this, [this, dialog = session.get()] {
            if (!dialog->isOpen() || sessionOverlay_) return;
            QQmlComponent component(engine.get());
            component.setData(
                "import QtQuick\nimport Velmo.Auth\n"
                "Item { id: root; anchors.fill: parent; z: 100\n"
                "  required property SessionDialog session\n"
                "  SessionExpiredDialog { objectName: \"sessionExpiredDialog\"; "
                "parent: root; session: root.session } }",
                QUrl());
            auto* overlay = qobject_cast<QQuickItem*>(component.beginCreate(engine->rootContext()));
            if (!overlay) {
                qWarning().noquote() << component.errorString();
                return;
            }
            component.setInitialProperties(
                overlay, {{QStringLiteral("session"), QVariant::fromValue<QObject*>(dialog)}});
            overlay->setParent(window.get());
            overlay->setParentItem(window->contentItem());
            component.completeCreate();
            sessionOverlay_ = overlay;
        });
        window->show();
    }
    navigator = std::make_unique<Navigator>(container, AppPages::routes(), host.get());
    container.putInstance<Navigator>(
        [this] { return std::shared_ptr<Navigator>(navigator.get(), [](Navigator*) {}); }, true);
}

SessionHarness::~SessionHarness() {
    // Screens go before the controllers they show.
    navigator.reset();
    // The window and engine outlive the host: members are destroyed after this body in reverse
    // order of declaration, the container last.
    host.reset();
}

void SessionHarness::start() {
    navigator->offAllNamed(QStringLiteral("/"));
    frame();
}

void SessionHarness::signIn(const QString& email, const QString& password) {
    start();
    navigator->offAllNamed(QStringLiteral("/login"));
    frame();
    container.find<AuthController>()->startLogin(email, password);
}

QObject* SessionHarness::sessionDialogView() const {
    return sessionOverlay_ ? sessionOverlay_->findChild<QObject*>("sessionExpiredDialog") : nullptr;
}

// Dismissing the visible toast lets the next queued one show, and its signal appends it to
// `toasts`. The loop drains the queue, so no toast is visible afterwards.
QStringList SessionHarness::allToasts() {
    auto service = container.find<ToastService>();
    while (service->visible()) service->dismiss();
    return toasts;
}

void SessionHarness::frame() {
    container.frameDrawn();
    navigator->frameDrawn();
}

bool RecordingNotificationServer::own() {
    auto bus = QDBusConnection::sessionBus();
    // The object is exported before the name is taken, so a caller that sees the name appear
    // already finds Notify there. If the export fails, the name is not requested.
    return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportScriptableSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

void RecordingNotificationServer::release() {
    auto bus = QDBusConnection::sessionBus();
    bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
}

uint RecordingNotificationServer::Notify(const QString&, uint replacesId, const QString&,
                                         const QString& summary, const QString& body,
                                         const QStringList&, const QVariantMap&, int) {
    calls << Call{summary, body};
    // A replacement keeps the id it replaces; a new notification gets the next one, the first
    // being 101. Both kinds are recorded.
    return replacesId ? replacesId : ++nextId;
}

namespace {
QtMessageHandler previousHandler = nullptr;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ConsoleCapture::lines() << message;
    // Passes the line on after keeping it, so captured output still reaches the test log.
    if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

ConsoleCapture::ConsoleCapture() {
    lines().clear();
    previousHandler = qInstallMessageHandler(capture);
}

ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(previousHandler);
}

QStringList& ConsoleCapture::lines() {
    static QStringList all;
    return all;
}

bool ConsoleCapture::contains(const QString& text) {
    // Compares whole lines: with "sign-in failed 401" printed, "sign-in failed" is not found.
    return lines().contains(text);
}

int ConsoleCapture::count(const QString& text) {
    return static_cast<int>(lines().count(text));
}
