#pragma once

#include <coroutine>
#include <deque>

// How many requests an HTTP client hands to the network stack at once; the others wait here,
// first come, first served, and go as soon as a slot is free.
//
// The network stack opens six connections per host and keeps every request beyond them in
// queues of its own, which it scans per request and per reply: with thousands of requests
// handed over together that scanning, not the network, sets the pace. Waiting here costs
// nothing per request, and the connections are used just as fully.
class RequestSlots {
public:
    // One request's place: in the queue, then holding a slot until released or destroyed.
    class Turn {
    public:
        explicit Turn(RequestSlots& pool) : slots_(pool) {}
        ~Turn() { release(); }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

        // co_await turn.acquire(): true once the request holds a slot, false when it was
        // cancelled while waiting.
        auto acquire() {
            struct Awaiter {
                Turn& turn;
                bool await_ready() { return turn.slots_.tryTake(turn); }
                void await_suspend(std::coroutine_handle<> handle) {
                    turn.handle_ = handle;
                    turn.slots_.enqueue(turn);
                }
                bool await_resume() const noexcept { return turn.holding_; }
            };
            return Awaiter{*this};
        }
        // Gives up waiting: the waiting coroutine resumes at once, without a slot.
        void cancel() { slots_.cancel(*this); }
        // Frees the slot for the next request (nothing when none is held).
        void release() { slots_.release(*this); }
        bool holding() const { return holding_; }

    private:
        friend class RequestSlots;
        RequestSlots& slots_;
        std::coroutine_handle<> handle_;
        bool waiting_ = false;
        bool holding_ = false;
    };

    explicit RequestSlots(int capacity) : free_(capacity) {}
    RequestSlots(const RequestSlots&) = delete;
    RequestSlots& operator=(const RequestSlots&) = delete;

    int freeSlots() const { return free_; }
    std::size_t waiting() const { return queue_.size(); }

private:
    bool tryTake(Turn& turn);
    void enqueue(Turn& turn);
    void cancel(Turn& turn);
    void release(Turn& turn);

    int free_;
    std::deque<Turn*> queue_;
};
