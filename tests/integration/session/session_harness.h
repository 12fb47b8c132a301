#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "core/container/service_container.h"
#include "core/services/manual_scheduler.h"
#include "routes/navigator.h"

class ToastService;
class SecureStore;

// The application's process-wide services as main() sets them up, with virtual time and no
// window: screens are not built, everything else (bindings, controllers, HTTP, keyring,
// D-Bus) is real.
class SessionHarness : public QObject {
    Q_OBJECT
public:
    SessionHarness(const QString& apiUrl, const QString& storeService);
    ~SessionHarness() override;

    // Opens "/" and draws a frame, which starts the splash flow.
    void start();
    // A drawn frame: onReady hooks, then removals of closed routes.
    void frame();
    void advance(std::chrono::milliseconds by) { scheduler->advance(by); }
    // Every toast asked for so far, the queued ones included (they are shown one by one).
    QStringList allToasts();

    ServiceContainer container;
    ManualScheduler* scheduler = nullptr;
    std::unique_ptr<Navigator> navigator;
    QStringList toasts;  // "Title: message", in order shown
    std::shared_ptr<SecureStore> store;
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
