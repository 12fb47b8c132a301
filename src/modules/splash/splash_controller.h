#pragma once

#include <qcoro/qcorotask.h>
#include <chrono>
#include <coroutine>
#include <memory>

#include "core/container/controller.h"
#include "core/services/scheduler_timer.h"

class ServiceContainer;

// Decides where a run starts: home when the stored cookie still opens a session and the
// devices and geofences load, otherwise the login screen.
class SplashController : public Controller {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{1500};

    explicit SplashController(ServiceContainer& container) : container_(container) {}

    QCoro::Task<bool> checkAuth();
    QCoro::Task<void> _initApp();

protected:
    // Runs once the splash screen is on screen.
    void onReady() override { _initApp(); }
    // A closed splash ends its wait at once; the flow then sees its guard and stops.
    void onClose() override { endWait(); }

private:
    // co_await wait(d): resumes after d on the application's scheduler, or as soon as the
    // controller closes, whichever comes first. The timer is the controller's, so no timer of
    // a closed splash stays behind, and no coroutine stays suspended on one that never fires.
    struct WaitAwaiter {
        SplashController* controller;
        std::chrono::milliseconds delay;
        bool await_ready() const noexcept { return controller->isClosed(); }
        void await_suspend(std::coroutine_handle<> handle);
        void await_resume() const noexcept {}
    };
    WaitAwaiter wait(std::chrono::milliseconds delay) { return {this, delay}; }
    void endWait();

    ServiceContainer& container_;
    std::unique_ptr<SchedulerTimer> waitTimer_;
    std::coroutine_handle<> waiting_;
};
