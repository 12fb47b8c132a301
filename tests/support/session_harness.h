#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "base/manual_scheduler.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"

class ToastService;
class SecureStore;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;
class QmlScreenHost;
class ViewSettings;

// The application's process-wide services as main() sets them up, with virtual time. Without
// screens no window is made and screens are not built; with screens the real views are built
// in an offscreen window. Everything else (bindings, controllers, HTTP, keyring, D-Bus) is
// real. `apiUrl` is fleetsim's (or another loopback server's). The maps draw no tiles: their
// provider is kTileServerUrl, given as the .env's TILE_SERVER_URL would give it.
class SessionHarness : public QObject {
    Q_OBJECT
public:
    // A tile server on a loopback port where nothing listens: each request is refused at once.
    static constexpr const char* kTileServerUrl = "http://127.0.0.1:1/tiles/{z}/{x}/{y}.png";

    SessionHarness(const QString& apiUrl, const QString& storeService, bool screens = false);
    ~SessionHarness() override;

    // Opens "/" and draws a frame, which starts the splash flow.
    void start();
    // start(), then the login screen and a sign-in from it with this account (the flow goes
    // on to the home screen; the caller waits for what it needs there).
    void signIn(const QString& email, const QString& password);
    // A drawn frame: onReady hooks, then removals of closed routes.
    void frame();
    void advance(std::chrono::milliseconds by) { scheduler->advance(by); }
    // Every toast asked for so far, the queued ones included (they are shown one by one).
    QStringList allToasts();
    // With screens: the "Tu sesión expiró" dialog's view (a Popup: `opened` once its opening
    // transition ended and its fields were reset), none before it first opened.
    QObject* sessionDialogView() const;

    QTemporaryDir settingsDir;
    ServiceContainer container;
    ManualScheduler* scheduler = nullptr;
    std::unique_ptr<Navigator> navigator;
    QStringList toasts;  // "Title: message", in order shown
    std::shared_ptr<SecureStore> store;
    // The screens' arrangement: the console at the window's 1280 px unless a test sets
    // compactView.
    std::shared_ptr<ViewSettings> viewSettings;
    // With screens: the window (1280 x 800) whose content holds the current screen.
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QmlScreenHost> host;

private:
    QQuickItem* sessionOverlay_ = nullptr;  // the lost session's dialog, once it opened
};

// A notification server on the session bus that records Notify calls.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString summary;
        QString body;
    };
    QList<Call> calls;
    uint nextId = 100;

    bool own();
    void release();

public slots:
    Q_SCRIPTABLE uint Notify(const QString& app, uint replacesId, const QString& icon,
                             const QString& summary, const QString& body,
                             const QStringList& actions, const QVariantMap& hints, int timeout);
};

// Every console line the code under test prints, for the assertions on diagnostics.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    static QStringList& lines();
    static bool contains(const QString& text);
    static int count(const QString& text);
};
