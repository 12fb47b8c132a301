#pragma once

#include <coroutine>
#include <deque>
#include <memory>

// Turns for coroutines, first come, first served: at most `capacity` turns are held at once and
// the others wait in order of arrival; a released turn passes straight to the oldest waiter.
// The HTTP client's request slots and the secure store's one-operation-at-a-time are both
// this queue.
//
// How a waiter is resumed when a turn passes to it: at once, inside release() (the releasing
// coroutine has reached a point where that is safe), or from the event loop, for turns
// released while the releasing coroutine is still unwinding.
class TurnQueue {
public:
    enum class Handoff { immediate, fromEventLoop };

    // One coroutine's place: in the queue, then holding a turn until released or destroyed.
    class Turn {
    public:
        explicit Turn(TurnQueue& queue) : queue_(queue) {}
        ~Turn() {
            *alive_ = false;
            release();
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // co_await turn.acquire(): true once the coroutine holds a turn, false when it was
        // cancelled while waiting.
        auto acquire() {
            struct Awaiter {
                Turn& turn;
                bool await_ready() { return turn.queue_.tryTake(turn); }
                void await_suspend(std::coroutine_handle<> handle) {
                    turn.handle_ = handle;
                    turn.queue_.enqueue(turn);
                }
                bool await_resume() const noexcept { return turn.holding_; }
            };
            return Awaiter{*this};
        }
        // Gives up waiting: the waiting coroutine resumes at once, without a turn.
        void cancel() { queue_.cancel(*this); }
        // Passes the turn on (nothing when none is held).
        void release() { queue_.release(*this); }
        bool holding() const { return holding_; }

    private:
        friend class TurnQueue;
        TurnQueue& queue_;
        std::coroutine_handle<> handle_;
        bool waiting_ = false;
        bool holding_ = false;
        // Cleared when the turn goes, so that a resumption queued for it is dropped.
        std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    };

    explicit TurnQueue(int capacity, Handoff handoff = Handoff::immediate)
        : free_(capacity), handoff_(handoff) {}
    TurnQueue(const TurnQueue&) = delete;
    TurnQueue& operator=(const TurnQueue&) = delete;

    int freeSlots() const { return free_; }
    std::size_t waiting() const { return queue_.size(); }

private:
    bool tryTake(Turn& turn);
    void enqueue(Turn& turn);
    void cancel(Turn& turn);
    void release(Turn& turn);
    void resume(Turn& turn);

    int free_;
    Handoff handoff_;
    std::deque<Turn*> queue_;
};

// How many requests an HTTP client hands to the network stack at once; the others wait here,
// first come, first served, and go as soon as a slot is free.
//
// The network stack opens six connections per host and keeps every request beyond them in
// queues of its own, which it scans per request and per reply: with thousands of requests
// handed over together that scanning, not the network, sets the pace. Waiting here costs
// nothing per request, and the connections are used just as fully.
using RequestSlots = TurnQueue;
