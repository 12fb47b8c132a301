#pragma once

#include <map>
#include <memory>

#include "base/scheduler.h"

// Virtual time for tests: nothing fires until advance() moves the clock. Calls due at the same
// instant run in the order they were scheduled; a call scheduled while advancing runs in the
// same advance when it falls due within it.
//
// advance() moves both clocks; setWallClock() sets only the wall clock (now()), back or forward,
// as a user or the network setting the system clock does: timers and monotonicMs() go on.
class ManualScheduler : public Scheduler {
    Q_OBJECT
public:
    explicit ManualScheduler(QDateTime start = QDateTime(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC),
                             QObject* parent = nullptr);
    ~ManualScheduler() override;

    QDateTime now() const override { return start_.addMSecs(elapsed_.count() + wallOffsetMs_); }
    qint64 monotonicMs() const override { return elapsed_.count(); }
    // The wall clock reads `wall` from now on (and goes on from there as time advances).
    void setWallClock(const QDateTime& wall);
    // Moves the wall clock by `by` (negative: back), leaving the monotonic clock alone.
    void shiftWallClock(Duration by) { wallOffsetMs_ += by.count(); }
    std::unique_ptr<SchedulerTimer> singleShot(Duration delay, Callback callback) override;
    std::unique_ptr<SchedulerTimer> periodic(Duration interval, Callback callback) override;

    void advance(Duration by);
    Duration elapsed() const { return elapsed_; }
    std::size_t pendingCount() const;

    struct Entry;

private:
    std::unique_ptr<SchedulerTimer> add(Duration delay, Duration interval, Callback callback);

    QDateTime start_;
    Duration elapsed_{0};
    qint64 wallOffsetMs_ = 0;  // what setWallClock moved the wall clock by, in all
    quint64 sequence_ = 0;
    // (due time, sequence) -> entry
    std::map<std::pair<Duration, quint64>, std::shared_ptr<Entry>> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
