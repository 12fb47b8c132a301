#pragma once

#include "base/scheduler.h"

// The application's scheduler: QTimer, the system clock for the wall time and the steady clock
// for durations.
class QtScheduler : public Scheduler {
    Q_OBJECT
public:
    using Scheduler::Scheduler;

    QDateTime now() const override;
    qint64 nowMSecsSinceEpoch() const override;
    qint64 monotonicMs() const override;
    std::unique_ptr<SchedulerTimer> singleShot(Duration delay, Callback callback) override;
    std::unique_ptr<SchedulerTimer> periodic(Duration interval, Callback callback) override;
};
