#include "core/services/request_deadlines.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/scheduler.h"

RequestDeadlines::Watch& RequestDeadlines::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        // Ends the watch held so far before taking over the other one, which loses its owner so
        // that its destructor does not remove the entry.
        reset();
        owner_ = other.owner_;
        id_ = other.id_;
        other.owner_ = nullptr;
    }
    return *this;
}

void RequestDeadlines::Watch::reset() {
    if (owner_) owner_->remove(id_);
    owner_ = nullptr;
}

RequestDeadlines::RequestDeadlines(Scheduler& scheduler) : scheduler_(scheduler) {}

RequestDeadlines::~RequestDeadlines() = default;

qint64 RequestDeadlines::nowMs() const {
    return scheduler_.monotonicMs();
}

RequestDeadlines::Watch RequestDeadlines::watch(Duration limit, std::function<void()> onExpired) {
    const quint64 id = nextId_++;
    const qint64 deadline = nowMs() + limit.count();
    entries_.emplace(id, Entry{deadline, std::move(onExpired)});
    if (!timer_ || deadline < armedFor_) arm(deadline);
    return Watch(this, id);
}

void RequestDeadlines::remove(quint64 id) {
    // An id that has already expired is no longer in the map, and erasing it does nothing.
    entries_.erase(id);
    if (entries_.empty()) timer_.reset();
}

void RequestDeadlines::arm(qint64 deadline) {
    armedFor_ = deadline;
    // A deadline already past would give a negative delay; it becomes 0.
    timer_ = scheduler_.singleShot(Duration(std::max<qint64>(0, deadline - nowMs())),
                                   [this] { fire(); });
}

void RequestDeadlines::fire() {
    const qint64 now = nowMs();
    std::vector<std::function<void()>> expired;
    qint64 next = std::numeric_limits<qint64>::max();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.deadline <= now) {
            expired.push_back(std::move(it->second.onExpired));
            it = entries_.erase(it);
        } else {
            next = std::min(next, it->second.deadline);
            ++it;
        }
    }
    // The calls come last: they may end watches, or this object's owner.
    if (entries_.empty())
        timer_.reset();
    else
        arm(next);
    for (auto& call : expired) call();
}
