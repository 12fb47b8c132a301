#include "base/qt_scheduler.h"

#include <QTimer>
#include <chrono>

namespace {

class QtTimerHandle final : public SchedulerTimer {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool repeat, Scheduler::Callback callback)
        : timer_(new QTimer), callback_(std::move(callback)) {
        timer_->setSingleShot(!repeat);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(interval);
        QObject::connect(timer_, &QTimer::timeout, [this] {
            // Copy first: the callback may destroy this handle.
            auto callback = callback_;
            callback();
        });
        timer_->start();
    }
    // The callback may destroy its own handle while the timer is still delivering its event,
    // so the QTimer goes later, once it is idle.
    ~QtTimerHandle() override {
        timer_->stop();
        QObject::disconnect(timer_, nullptr, nullptr, nullptr);
        timer_->deleteLater();
    }
    void cancel() override { timer_->stop(); }
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer* timer_;
    Scheduler::Callback callback_;
};

}  // namespace

QDateTime QtScheduler::now() const {
    return QDateTime::currentDateTime();
}

qint64 QtScheduler::nowMSecsSinceEpoch() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 QtScheduler::monotonicMs() const {
    // The same clock as QTimer's (CLOCK_MONOTONIC): it does not follow the wall clock.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<SchedulerTimer> QtScheduler::singleShot(Duration delay, Callback callback) {
    return std::make_unique<QtTimerHandle>(delay, false, std::move(callback));
}

std::unique_ptr<SchedulerTimer> QtScheduler::periodic(Duration interval, Callback callback) {
    return std::make_unique<QtTimerHandle>(interval, true, std::move(callback));
}
