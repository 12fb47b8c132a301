#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

#include "base/scheduler_timer.h"

// Every timer and every "now" of the application goes through this service: QtScheduler in
// the application, ManualScheduler in tests, where virtual time is advanced by hand.
class Scheduler : public QObject {
    Q_OBJECT
public:
    using Duration = std::chrono::milliseconds;
    using Callback = std::function<void()>;

    using QObject::QObject;

    // The wall clock: only for what is shown or sent (a time of day, a date, "hace 5 min").
    // It may jump (the user or the network sets the clock), so nothing is timed by it.
    virtual QDateTime now() const = 0;
    // The same instant as milliseconds since the epoch; cheaper than now() where no calendar
    // is needed (no time-zone lookup).
    virtual qint64 nowMSecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
    // A monotonic clock in milliseconds from an arbitrary origin, for time limits and
    // durations (ages, speeds, animations): it never goes back and never jumps when the wall
    // clock is set. Timers run on it too.
    virtual qint64 monotonicMs() const = 0;

    // Runs callback once after delay (on the event loop). The call is dropped when the handle
    // is destroyed or cancelled first.
    [[nodiscard]] virtual std::unique_ptr<SchedulerTimer> singleShot(Duration delay,
                                                                     Callback callback) = 0;
    // Runs callback every interval until the handle is destroyed or cancelled.
    [[nodiscard]] virtual std::unique_ptr<SchedulerTimer> periodic(Duration interval,
                                                                   Callback callback) = 0;

    // co_await scheduler.delay(1500ms): resumes the coroutine after the delay. If the
    // coroutine frame is destroyed first, the timer goes with it.
    class DelayAwaiter {
    public:
        DelayAwaiter(Scheduler* scheduler, Duration delay) : scheduler_(scheduler), delay_(delay) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            timer_ = scheduler_->singleShot(delay_, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept {}

    private:
        Scheduler* scheduler_;
        Duration delay_;
        std::unique_ptr<SchedulerTimer> timer_;
    };

    DelayAwaiter delay(Duration d) { return DelayAwaiter(this, d); }
};
