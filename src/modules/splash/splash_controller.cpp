#include "modules/splash/splash_controller.h"

#include <utility>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/routing/navigator.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"

void SplashController::WaitAwaiter::await_suspend(std::coroutine_handle<> waiting) {
    handle = waiting;
    // The pointer leads into the suspended coroutine's frame and there is one slot, so only one
    // wait may be pending at a time.
    controller->waiting_ = this;
    controller->waitTimer_ = controller->container_.find<Scheduler>()->singleShot(
        delay, [c = controller] { c->endWait(true); });
}

void SplashController::endWait(bool elapsed) {
    waitTimer_.reset();
    // The slot is emptied before resuming, so a second call finds nothing to resume. The result is
    // stored first because await_resume reads it, and the awaiter may be gone once resume returns.
    if (WaitAwaiter* waiting = std::exchange(waiting_, nullptr)) {
        waiting->elapsed = elapsed;
        waiting->handle.resume();
    }
}

QCoro::Task<bool> SplashController::checkAuth() {
    auto auth = container_.find<AuthController>();
    // A splash closed meanwhile ends the wait early, and its flow goes no further.
    if (!co_await wait(kDelay)) co_return false;
    // The server's settings (its restrictions, where its map opens) are read beside the
    // session check.
    auto server = auth->loadServer();
    co_await auth->checkLoginStatus();
    co_await std::move(server);
    co_return auth->loggedIn();
}

QCoro::Task<SplashController::Outcome> SplashController::_initApp() {
    // Everything the flow uses is taken before its first wait.
    auto devices = container_.find<DevicesController>();
    // The shared pointers live in the coroutine's frame, so later steps need no lookup through a
    // controller that may have closed.
    auto geofences = container_.find<GeofencesControllers>();
    try {
        if (!co_await checkAuth()) co_return Outcome{Outcome::login, {}};
        const bool devicesLoaded = co_await devices->getDevices();
        // Geofences are fetched even when the devices failed; one false result is enough for
        // loadFailed.
        const bool geofencesLoaded = co_await geofences->fetchGeofences();
        co_return Outcome{devicesLoaded && geofencesLoaded ? Outcome::home : Outcome::loadFailed,
                          {}};
    } catch (const AppException& e) {
        co_return Outcome{Outcome::failed, e.toString()};
    }
}

void SplashController::go(const Outcome& outcome) {
    auto navigator = container_.find<Navigator>();
    auto toasts = container_.find<ToastService>();
    switch (outcome.kind) {
        case Outcome::login:
            navigator->offAllNamed(QStringLiteral("/login"));
            break;
        case Outcome::home:
            navigator->offAllNamed(QStringLiteral("/home"));
            break;
        case Outcome::loadFailed:
            // The message first, then the login screen.
            toasts->showError(QStringLiteral("No se pudieron cargar los dispositivos"));
            navigator->offAllNamed(QStringLiteral("/login"));
            break;
        case Outcome::failed:
            // The login screen first, then the message.
            navigator->offAllNamed(QStringLiteral("/login"));
            toasts->showError(QStringLiteral("Error inicializando: ") + outcome.error);
            break;
    }
}
