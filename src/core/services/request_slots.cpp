#include "core/services/request_slots.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

bool TurnQueue::tryTake(Turn& turn) {
    if (free_ <= 0 || !queue_.empty()) return false;
    --free_;
    turn.holding_ = true;
    return true;
}

void TurnQueue::enqueue(Turn& turn) {
    turn.waiting_ = true;
    queue_.push_back(&turn);
}

void TurnQueue::cancel(Turn& turn) {
    if (!turn.waiting_) return;
    queue_.erase(std::find(queue_.begin(), queue_.end(), &turn));
    turn.waiting_ = false;
    turn.handle_.resume();
}

void TurnQueue::release(Turn& turn) {
    if (turn.waiting_) {
        // A turn that goes while still waiting (its coroutine was destroyed) leaves the queue.
        queue_.erase(std::find(queue_.begin(), queue_.end(), &turn));
        turn.waiting_ = false;
        return;
    }
    if (!turn.holding_) return;
    turn.holding_ = false;
    if (queue_.empty()) {
        ++free_;
        return;
    }
    // The turn passes straight to the oldest waiter.
    Turn* next = queue_.front();
    queue_.pop_front();
    next->waiting_ = false;
    next->holding_ = true;
    resume(*next);
}

void TurnQueue::resume(Turn& turn) {
    if (handoff_ == Handoff::immediate || !QCoreApplication::instance()) {
        // The waiter runs now, until its next wait, so this returns quickly.
        turn.handle_.resume();
        return;
    }
    const std::coroutine_handle<> handle = turn.handle_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [handle, alive = std::weak_ptr<bool>(turn.alive_)] {
            if (auto a = alive.lock(); a && *a) handle.resume();
        },
        Qt::QueuedConnection);
}
