#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHttpServer>
#include <QObject>
#include <QStringList>
#include <memory>

#include "core/container/service_container.h"
#include "modules/auth/controllers/auth_controller.h"

class ManualScheduler;
class Navigator;

// The session controller of the login and account screens, real and wired as the app wires
// it, against a small in-process server on 127.0.0.1 that records every request: sign-in is
// refused (401), the session check answers a user, a user update answers the user it was
// sent. Time is virtual. Toasts and requests are kept as text for the view tests:
//   toasts:   "Title: message"
//   requests: "METHOD /path body"
class AuthScreenFixture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AuthController* controller READ controller CONSTANT)
    Q_PROPERTY(QStringList requests READ requests NOTIFY requestsChanged)
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
public:
    explicit AuthScreenFixture(QObject* parent = nullptr);
    ~AuthScreenFixture() override;

    AuthController* controller() const;
    QStringList requests() const { return requests_; }
    QString route() const;

    // Every toast asked for so far, the queued ones included.
    Q_INVOKABLE QStringList toasts();
    // Starts the session check, which makes the server's user the signed-in one.
    Q_INVOKABLE void checkSession();
    // Sign-in replies wait for releaseSignIn() (the flow stays busy meanwhile).
    Q_INVOKABLE void holdSignIn() { holdSignIn_ = true; }
    Q_INVOKABLE void releaseSignIn();

signals:
    void requestsChanged();
    void routeChanged();

private:
    QHttpServer server_;
    ServiceContainer container_;
    ManualScheduler* scheduler_ = nullptr;
    std::unique_ptr<Navigator> navigator_;
    QStringList toasts_;
    QStringList requests_;
    bool holdSignIn_ = false;
    std::vector<std::unique_ptr<QHttpServerResponder>> heldReplies_;
};
