#include "core/services/request_slots.h"

#include <algorithm>

bool RequestSlots::tryTake(Turn& turn) {
    if (free_ <= 0 || !queue_.empty()) return false;
    --free_;
    turn.holding_ = true;
    return true;
}

void RequestSlots::enqueue(Turn& turn) {
    turn.waiting_ = true;
    queue_.push_back(&turn);
}

void RequestSlots::cancel(Turn& turn) {
    if (!turn.waiting_) return;
    queue_.erase(std::find(queue_.begin(), queue_.end(), &turn));
    turn.waiting_ = false;
    turn.handle_.resume();
}

void RequestSlots::release(Turn& turn) {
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
    // The slot passes straight to the oldest waiter, which sends its request now; it stops
    // again at its own network wait, so this returns quickly.
    Turn* next = queue_.front();
    queue_.pop_front();
    next->waiting_ = false;
    next->holding_ = true;
    next->handle_.resume();
}
