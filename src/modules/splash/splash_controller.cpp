#include "modules/splash/splash_controller.h"

#include <utility>

#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/services/scheduler.h"
#include "core/services/toast_service.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "routes/navigator.h"

void SplashController::WaitAwaiter::await_suspend(std::coroutine_handle<> handle) {
    controller->waiting_ = handle;
    controller->waitTimer_ = controller->container_.find<Scheduler>()->singleShot(
        delay, [c = controller] { c->endWait(); });
}

void SplashController::endWait() {
    waitTimer_.reset();
    if (auto handle = std::exchange(waiting_, {})) handle.resume();
}

QCoro::Task<bool> SplashController::checkAuth() {
    auto alive = guard();
    co_await wait(kDelay);
    if (!alive) co_return false;
    auto auth = container_.find<AuthController>();
    co_await auth->checkLoginStatus();
    co_return auth->loggedIn();
}

QCoro::Task<void> SplashController::_initApp() {
    auto alive = guard();
    // The navigator and toasts outlive this controller, which ends with "/".
    auto navigator = container_.find<Navigator>();
    auto toasts = container_.find<ToastService>();
    try {
        const bool signedIn = co_await checkAuth();
        if (!alive) co_return;
        if (!signedIn) {
            navigator->offAllNamed(QStringLiteral("/login"));
            co_return;
        }
        auto devices = container_.find<DevicesController>();
        const bool devicesLoaded = co_await devices->getDevices();
        if (!alive) co_return;
        auto geofences = container_.find<GeofencesControllers>();
        const bool geofencesLoaded = co_await geofences->fetchGeofences();
        if (!alive) co_return;
        if (devicesLoaded && geofencesLoaded) {
            navigator->offAllNamed(QStringLiteral("/home"));
        } else {
            toasts->showError(QStringLiteral("No se pudieron cargar los dispositivos"));
            navigator->offAllNamed(QStringLiteral("/login"));
        }
    } catch (const AppException& e) {
        if (!alive) co_return;
        navigator->offAllNamed(QStringLiteral("/login"));
        toasts->showError(QStringLiteral("Error inicializando: ") + e.toString());
    }
}
