#include "base/manual_scheduler.h"

struct ManualScheduler::Entry {
    Duration interval{0};
    Callback callback;
    bool cancelled = false;
};

namespace {

class ManualTimerHandle final : public SchedulerTimer {
public:
    ManualTimerHandle(std::shared_ptr<ManualScheduler::Entry> entry) : entry_(std::move(entry)) {}
    ~ManualTimerHandle() override { cancel(); }
    void cancel() override;
    bool isActive() const override;

private:
    std::shared_ptr<ManualScheduler::Entry> entry_;
};

}  // namespace

// Entry lives in the .cpp, so the handle's methods are defined after it.
void ManualTimerHandle::cancel() {
    entry_->cancelled = true;
    // Frees what the callback captured at once, though the entry may stay queued until its due
    // time.
    entry_->callback = nullptr;
}
bool ManualTimerHandle::isActive() const {
    return !entry_->cancelled;
}

ManualScheduler::ManualScheduler(QDateTime start, QObject* parent)
    : Scheduler(parent), start_(std::move(start)) {}

ManualScheduler::~ManualScheduler() {
    *alive_ = false;
}

void ManualScheduler::setWallClock(const QDateTime& wall) {
    wallOffsetMs_ += now().msecsTo(wall);
}

std::unique_ptr<SchedulerTimer> ManualScheduler::add(Duration delay, Duration interval,
                                                     Callback callback) {
    auto entry = std::make_shared<Entry>();
    entry->interval = interval;
    entry->callback = std::move(callback);
    queue_.emplace(std::make_pair(elapsed_ + std::max(delay, Duration{0}), sequence_++), entry);
    return std::make_unique<ManualTimerHandle>(entry);
}

std::unique_ptr<SchedulerTimer> ManualScheduler::singleShot(Duration delay, Callback callback) {
    return add(delay, Duration{0}, std::move(callback));
}

std::unique_ptr<SchedulerTimer> ManualScheduler::periodic(Duration interval, Callback callback) {
    // At least 1 ms, because advance() takes an interval of 0 for a single shot.
    return add(interval, std::max(interval, Duration{1}), std::move(callback));
}

void ManualScheduler::advance(Duration by) {
    const Duration target = elapsed_ + by;
    // This copy outlives the scheduler, so the loop can tell whether a callback destroyed it.
    auto alive = alive_;
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        auto node = queue_.extract(queue_.begin());
        auto entry = node.mapped();
        if (entry->cancelled) continue;
        elapsed_ = node.key().first;
        if (entry->interval.count() > 0) {
            // Requeued before the callback runs, so cancelling from inside it also stops the next
            // round. With an interval of 10 ms, advance(25) from 0 runs it at 10 and 20 and leaves
            // it due at 30.
            queue_.emplace(std::make_pair(elapsed_ + entry->interval, sequence_++), entry);
        } else {
            entry->cancelled = true;
        }
        // A copy, since the callback may cancel its own handle, which clears the entry's function.
        auto callback = entry->callback;
        if (callback) callback();
        if (!*alive) return;
    }
    elapsed_ = target;
}

std::size_t ManualScheduler::pendingCount() const {
    std::size_t n = 0;
    for (const auto& [key, entry] : queue_) n += entry->cancelled ? 0 : 1;
    return n;
}
