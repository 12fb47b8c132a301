#include <qcoro/qcorotask.h>
#include <QtTest>

#include "base/manual_scheduler.h"
#include "test_program.h"

using namespace std::chrono_literals;

class TestScheduler : public QObject {
    Q_OBJECT

private slots:
    void firesInTimeOrderAndKeepsSchedulingOrderForTies() {
        ManualScheduler s;
        QStringList fired;
        auto a = s.singleShot(300ms, [&] { fired << "a300"; });
        auto b = s.singleShot(100ms, [&] { fired << "b100"; });
        auto c = s.singleShot(100ms, [&] { fired << "c100"; });
        // The clock stops at 99 ms, one short of the two calls due at 100. The next step of 1 ms
        // reaches them, and the last one moves to 1100 ms, past the call due at 300.
        s.advance(99ms);
        QVERIFY(fired.isEmpty());
        s.advance(1ms);
        QCOMPARE(fired, (QStringList{"b100", "c100"}));
        s.advance(1000ms);
        QCOMPARE(fired, (QStringList{"b100", "c100", "a300"}));
        QVERIFY(!a->isActive());
    }

    void nowFollowsVirtualTimeAndCallbacksSeeTheirDueTime() {
        const QDateTime start(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        ManualScheduler s(start);
        QDateTime seen;
        auto t = s.singleShot(1500ms, [&] { seen = s.now(); });
        // One step passes the due time by 8.5 seconds, yet the callback must read 08:00:01.500.
        // The clock shows 08:00:10 only after advance returns.
        s.advance(10s);
        QCOMPARE(seen, start.addMSecs(1500));
        QCOMPARE(s.now(), start.addSecs(10));
    }

    // The wall clock can be set back or forward, as a user or the network sets the system
    // clock: now() follows, while timers and the monotonic clock go on as if nothing happened.
    void settingTheWallClockMovesNeitherTimersNorTheMonotonicClock() {
        const QDateTime start(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        ManualScheduler s(start);
        int fired = 0;
        auto t = s.singleShot(30s, [&] { ++fired; });
        s.advance(10s);
        s.setWallClock(start.addSecs(-3600));
        QCOMPARE(s.now(), start.addSecs(-3600));
        QCOMPARE(s.monotonicMs(), qint64(10000));
        s.advance(19999ms);
        QCOMPARE(fired, 0);
        QCOMPARE(s.now(), start.addSecs(-3600).addMSecs(19999));
        s.shiftWallClock(std::chrono::hours(48));
        QCOMPARE(fired, 0);
        s.advance(1ms);
        QCOMPARE(fired, 1);
        QCOMPARE(s.monotonicMs(), qint64(30000));
        QCOMPARE(s.now(), start.addSecs(-3600 + 20 + 48 * 3600));
    }

    void destroyingOrCancellingTheHandleDropsTheCall() {
        ManualScheduler s;
        // The weights 1, 100 and 1000 make the sum tell which of the calls ran.
        int calls = 0;
        auto kept = s.singleShot(10ms, [&] { ++calls; });
        s.singleShot(10ms, [&] { calls += 100; });  // handle dropped at once
        auto cancelled = s.singleShot(10ms, [&] { calls += 1000; });
        cancelled->cancel();
        s.advance(20ms);
        QCOMPARE(calls, 1);
    }

    void periodicRepeatsUntilCancelledFromItsOwnCallback() {
        ManualScheduler s;
        int ticks = 0;
        // Declared before the assignment so the callback can capture it. The third tick, at 6 s,
        // destroys the timer that is running it, which the scheduler must survive without ticking
        // on to 60 s.
        std::unique_ptr<SchedulerTimer> timer;
        timer = s.periodic(2s, [&] {
            if (++ticks == 3) timer.reset();
        });
        s.advance(60s);
        QCOMPARE(ticks, 3);
        QCOMPARE(s.pendingCount(), std::size_t(0));
    }

    void callScheduledWhileAdvancingRunsWhenDueWithinTheSameAdvance() {
        ManualScheduler s;
        QList<qint64> at;
        // Kept outside the callback, because a handle local to it would die on return and drop the
        // inner call. That call is due at 1 s + 2 s = 3 s, still within the 5 s step.
        std::unique_ptr<SchedulerTimer> inner;
        auto outer = s.singleShot(1s, [&] {
            at << s.elapsed().count();
            inner = s.singleShot(2s, [&] { at << s.elapsed().count(); });
        });
        s.advance(5s);
        QCOMPARE(at, (QList<qint64>{1000, 3000}));
    }

    void delayResumesACoroutineAndDiesWithItsFrame() {
        ManualScheduler s;
        QStringList steps;
        // The lambda is named because the coroutine reaches its captures through the lambda
        // object, which must outlive the suspended frame.
        auto flow = [&]() -> QCoro::Task<void> {
            steps << "start";
            co_await s.delay(1500ms);
            steps << "after";
        };
        auto task = flow();
        s.advance(1499ms);
        QCOMPARE(steps, QStringList{"start"});
        s.advance(1ms);
        QCOMPARE(steps, (QStringList{"start", "after"}));
        QVERIFY(task.isReady());
    }
};

VELMO_TEST_GUILESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
