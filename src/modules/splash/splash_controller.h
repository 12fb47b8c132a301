#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include "core/container/controller.h"

class ServiceContainer;

// Decides where a run starts: home when the stored cookie still opens a session and the
// devices and geofences load, otherwise the login screen.
class SplashController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
public:
    static constexpr std::chrono::milliseconds kDelay{1500};

    explicit SplashController(ServiceContainer& container) : container_(container) {}

    QCoro::Task<bool> checkAuth();
    QCoro::Task<void> _initApp();

protected:
    // Runs once the splash screen is on screen.
    void onReady() override { _initApp(); }

private:
    ServiceContainer& container_;
};
