#pragma once

#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

class Scheduler;
class SchedulerTimer;

// The time limits of the requests in flight, watched by one scheduler timer set for the
// earliest deadline. A limit is on the whole request: when it passes before the watch ends, its
// call runs once, however much the server sent meanwhile (a server that trickles a byte now and
// then is no less late). Deadlines are on the scheduler's monotonic clock, so setting the
// wall clock neither extends nor ends them.
//
// One timer for all, rather than one per request: thousands of requests in flight together do
// not make every timer operation of the event loop (which scans all its timers) slow.
class RequestDeadlines {
public:
    using Duration = std::chrono::milliseconds;

    // Watches one request while it exists; destroying it ends the watch.
    class Watch {
    public:
        Watch() = default;
        Watch(RequestDeadlines* owner, quint64 id) : owner_(owner), id_(id) {}
        Watch(Watch&& other) noexcept : owner_(other.owner_), id_(other.id_) {
            other.owner_ = nullptr;
        }
        Watch& operator=(Watch&& other) noexcept;
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch() { reset(); }

        void reset();

    private:
        RequestDeadlines* owner_ = nullptr;
        quint64 id_ = 0;
    };

    explicit RequestDeadlines(Scheduler& scheduler);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // Starts watching: onExpired runs when `limit` has passed.
    [[nodiscard]] Watch watch(Duration limit, std::function<void()> onExpired);
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        qint64 deadline;  // on the scheduler's monotonic clock
        std::function<void()> onExpired;
    };

    qint64 nowMs() const;
    void remove(quint64 id);
    void arm(qint64 deadline);
    void fire();

    Scheduler& scheduler_;
    std::unordered_map<quint64, Entry> entries_;
    quint64 nextId_ = 1;
    std::unique_ptr<SchedulerTimer> timer_;
    qint64 armedFor_ = 0;  // the deadline timer_ is set for, when it is set
};
