#include <qcoro/qcorotask.h>
#include <QtTest>
#include <coroutine>
#include <exception>
#include <optional>

#include "core/services/request_slots.h"
#include "test_program.h"

namespace {

// One request: waits for a slot, notes what it got, and holds the slot until told to finish.
struct Request {
    RequestSlots::Turn turn;
    std::optional<bool> granted;
    explicit Request(RequestSlots& pool) : turn(pool) {}
};

QCoro::Task<void> take(Request& r) {
    r.granted = co_await r.turn.acquire();
}

// A coroutine whose frame its owner destroys, finished or not: the way a request's frame, with
// its turn inside, can go while the turn still waits. (A QCoro task left waiting keeps its
// frame until it resumes.)
class OwnedFrame {
public:
    struct promise_type {
        OwnedFrame get_return_object() {
            return OwnedFrame(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    explicit OwnedFrame(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    OwnedFrame(const OwnedFrame&) = delete;
    OwnedFrame& operator=(const OwnedFrame&) = delete;
    ~OwnedFrame() { handle_.destroy(); }

private:
    std::coroutine_handle<promise_type> handle_;
};

OwnedFrame waitInFrame(RequestSlots& pool, std::optional<bool>& granted) {
    RequestSlots::Turn turn(pool);
    granted = co_await turn.acquire();
}

}  // namespace

// The slots an HTTP client hands out to its requests.
class TestRequestSlots : public QObject {
    Q_OBJECT

private slots:
    void requestsBeyondTheSlotsWaitAndGoFirstComeFirstServed() {
        RequestSlots pool(2);
        std::vector<std::unique_ptr<Request>> requests;
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < 5; ++i) {
            requests.push_back(std::make_unique<Request>(pool));
            tasks.push_back(take(*requests.back()));
        }
        auto granted = [&] {
            QList<int> out;
            for (int i = 0; i < 5; ++i)
                if (requests[i]->granted.value_or(false)) out << i;
            return out;
        };
        QCOMPARE(granted(), (QList<int>{0, 1}));
        QCOMPARE(pool.waiting(), std::size_t(3));
        requests[1]->turn.release();
        QCOMPARE(granted(), (QList<int>{0, 1, 2}));  // 1 keeps its answer, 2 now holds a slot
        requests[0].reset();                         // a destroyed turn frees its slot too
        QVERIFY(requests[3]->granted.value_or(false));
        QVERIFY(!requests[4]->granted);
        requests[2]->turn.release();
        requests[3]->turn.release();
        requests[4]->turn.release();
        QCOMPARE(pool.freeSlots(), 2);
        QCOMPARE(pool.waiting(), std::size_t(0));
    }

    void aCancelledWaiterResumesWithoutASlotAndLeavesTheQueue() {
        RequestSlots pool(1);
        Request first(pool), second(pool), third(pool);
        auto a = take(first);
        auto b = take(second);
        auto c = take(third);
        second.turn.cancel();
        QCOMPARE(second.granted, std::optional<bool>(false));
        QCOMPARE(pool.waiting(), std::size_t(1));
        first.turn.release();
        QCOMPARE(third.granted, std::optional<bool>(true));
        third.turn.release();
        QCOMPARE(pool.freeSlots(), 1);
    }

    // The secure store's queue: a turn released while its holder is still unwinding passes
    // to the next waiter from the event loop, never inside release().
    void aTurnHandedOnFromTheEventLoopResumesItsWaiterLater() {
        TurnQueue queue(1, TurnQueue::Handoff::fromEventLoop);
        Request first(queue), second(queue), third(queue);
        auto a = take(first);
        auto b = take(second);
        auto c = take(third);
        QCOMPARE(first.granted, std::optional<bool>(true));
        first.turn.release();
        QVERIFY(!second.granted);
        QCoreApplication::processEvents();
        QCOMPARE(second.granted, std::optional<bool>(true));
        QVERIFY(!third.granted);  // one holder at a time, in order of arrival
        second.turn.release();
        QCoreApplication::processEvents();
        QCOMPARE(third.granted, std::optional<bool>(true));
        third.turn.release();
        QCOMPARE(queue.freeSlots(), 1);
    }

    void aTurnDestroyedWhileWaitingLeavesTheQueue() {
        RequestSlots pool(1);
        Request first(pool);
        auto a = take(first);
        std::optional<bool> granted;
        {
            OwnedFrame waiting = waitInFrame(pool, granted);
            QCOMPARE(pool.waiting(), std::size_t(1));
        }  // the frame goes, and its turn with it
        QCOMPARE(pool.waiting(), std::size_t(0));
        QVERIFY(!granted);  // it never resumed
        first.turn.release();
        QCOMPARE(pool.freeSlots(), 1);
    }
};

VELMO_TEST_GUILESS_MAIN(TestRequestSlots)
#include "tst_request_slots.moc"
