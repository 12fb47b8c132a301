#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <coroutine>
#include <memory>

#include "base/scheduler_timer.h"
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

    // Where the flow leads: the route, and for the failures the message that goes with it.
    struct Outcome {
        enum Kind { login, home, loadFailed, failed };
        Kind kind = login;
        QString error;  // failed: the error's text
    };

    QCoro::Task<bool> checkAuth();
    // The routing flow: waits and loads, touching nothing of this controller after a wait.
    QCoro::Task<Outcome> _initApp();
    // Goes where the flow led, with its message.
    void go(const Outcome& outcome);

protected:
    // Runs once the splash screen is on screen; the outcome is acted on only while this
    // controller is open.
    void onReady() override {
        QCoro::connect(_initApp(), scope(), [this](const Outcome& outcome) { go(outcome); });
    }
    // A closed splash ends its wait at once, once its scope is gone: the flow then stops, and
    // its outcome reaches no one.
    void afterClose() override {
        Controller::afterClose();
        endWait(false);
    }

private:
    // co_await wait(d): resumes after d on the application's scheduler, or as soon as the
    // controller closes, whichever comes first, and yields whether d ran out (false: the
    // splash closed). The timer is the controller's, so no timer of a closed splash stays
    // behind, and no coroutine stays suspended on one that never fires. The answer is kept in
    // the awaiter, in the waiting coroutine's frame: reading it touches no controller.
    struct WaitAwaiter {
        SplashController* controller;
        std::chrono::milliseconds delay;
        std::coroutine_handle<> handle = {};
        bool elapsed = false;
        bool await_ready() const noexcept { return controller->isClosed(); }
        void await_suspend(std::coroutine_handle<> waiting);
        bool await_resume() const noexcept { return elapsed; }
    };
    WaitAwaiter wait(std::chrono::milliseconds delay) { return {this, delay}; }
    void endWait(bool elapsed);

    ServiceContainer& container_;
    std::unique_ptr<SchedulerTimer> waitTimer_;
    WaitAwaiter* waiting_ = nullptr;
};
