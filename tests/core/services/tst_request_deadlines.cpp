#include <QtTest>

#include "base/manual_scheduler.h"
#include "core/services/request_deadlines.h"
#include "test_program.h"

using namespace std::chrono_literals;

// The time limits of requests in flight, on virtual time.
class TestRequestDeadlines : public QObject {
    Q_OBJECT

private slots:
    // A limit is on the whole request, on the monotonic clock: setting the wall clock back
    // or forward (as a user or the network does) neither extends it nor ends it.
    void aLimitRunsOutOnTheMonotonicClockWhateverTheWallClockDoes_data() {
        QTest::addColumn<qint64>("wallShiftMs");
        QTest::newRow("wall clock unchanged") << qint64(0);
        QTest::newRow("wall clock set back an hour") << qint64(-3600000);
        QTest::newRow("wall clock set forward a day") << qint64(86400000);
    }
    void aLimitRunsOutOnTheMonotonicClockWhateverTheWallClockDoes() {
        QFETCH(qint64, wallShiftMs);
        ManualScheduler s;
        RequestDeadlines deadlines(s);
        QStringList expired;
        auto first = deadlines.watch(30000ms, [&] { expired << "first"; });
        s.advance(10000ms);
        const QDateTime wallBefore = s.now();
        s.shiftWallClock(std::chrono::milliseconds(wallShiftMs));
        QCOMPARE(wallBefore.msecsTo(s.now()), wallShiftMs);
        auto second = deadlines.watch(30000ms, [&] { expired << "second"; });
        s.advance(19999ms);
        QVERIFY(expired.isEmpty());
        s.advance(1ms);
        QCOMPARE(expired, QStringList{"first"});
        s.advance(9999ms);
        QCOMPARE(expired, QStringList{"first"});
        s.advance(1ms);
        QCOMPARE(expired, (QStringList{"first", "second"}));
        s.advance(60000ms);
        QCOMPARE(expired.size(), 2);  // once each
    }

    void anEndedWatchNeverRunsAndNothingIsLeftScheduled() {
        ManualScheduler s;
        RequestDeadlines deadlines(s);
        int calls = 0;
        {
            auto watch = deadlines.watch(1000ms, [&] { ++calls; });
            s.advance(500ms);
        }
        // Leaving the block destroyed the watch at 500 ms. Its timer must be gone as well, or it
        // would keep waking the scheduler for nothing.
        QCOMPARE(deadlines.size(), std::size_t(0));
        QCOMPARE(s.pendingCount(), std::size_t(0));
        s.advance(5000ms);
        QCOMPARE(calls, 0);
    }

    void oneTimerServesEveryRequestInFlight() {
        ManualScheduler s;
        RequestDeadlines deadlines(s);
        std::vector<RequestDeadlines::Watch> watches;
        int calls = 0;
        for (int i = 0; i < 1000; ++i) {
            watches.push_back(deadlines.watch(30000ms, [&] { ++calls; }));
        }
        QCOMPARE(s.pendingCount(), std::size_t(1));
        s.advance(30000ms);
        QCOMPARE(calls, 1000);
        QCOMPARE(s.pendingCount(), std::size_t(0));
    }

    void aShorterLimitAddedLaterStillRunsOutOnTime() {
        ManualScheduler s;
        RequestDeadlines deadlines(s);
        QStringList expired;
        auto longer = deadlines.watch(30000ms, [&] { expired << "30 s"; });
        // The timer is already set for 30000 ms when this limit arrives, and has to be brought
        // forward to 5000.
        auto shorter = deadlines.watch(5000ms, [&] { expired << "5 s"; });
        s.advance(5000ms);
        QCOMPARE(expired, QStringList{"5 s"});
        s.advance(25000ms);
        QCOMPARE(expired, (QStringList{"5 s", "30 s"}));
    }

    void anExpiryMayEndOtherWatches() {
        ManualScheduler s;
        RequestDeadlines deadlines(s);
        std::optional<RequestDeadlines::Watch> other;
        int otherCalls = 0;
        // Destroys the second watch from inside the first one's callback, while expiries are being
        // handled. The second was due at 2000 ms and must not run.
        auto first = deadlines.watch(1000ms, [&] { other.reset(); });
        other = deadlines.watch(2000ms, [&] { ++otherCalls; });
        s.advance(5000ms);
        QCOMPARE(otherCalls, 0);
        // The first watch is still in scope here, so an expired watch leaves the set by itself and
        // not only when destroyed.
        QCOMPARE(deadlines.size(), std::size_t(0));
    }
};

VELMO_TEST_GUILESS_MAIN(TestRequestDeadlines)
#include "tst_request_deadlines.moc"
