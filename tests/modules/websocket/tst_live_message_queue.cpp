#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <nlohmann/json.hpp>
#include <set>

#include "modules/devices/controllers/devices_controller.h"
#include "modules/websocket/live_message_queue.h"
#include "store_fixture.h"
#include "test_program.h"

using Json = nlohmann::ordered_json;

// The live channel's messages in order, a large one read aside and merged a slice per turn.
class TestLiveMessageQueue : public QObject {
    Q_OBJECT

    // A message with the last position of `count` devices from id 1000 on (and of device 1).
    static QByteArray fleetMessage(int count) {
        const Json one = Json::parse(
            StoreFixture::positionMessage(50000, 1000, "{}").toStdString())["positions"][0];
        Json positions = Json::array();
        for (int i = 0; i <= count; ++i) {
            Json position = one;
            position["id"] = 50000 + i;
            position["deviceId"] = i == count ? 1 : 1000 + i;
            positions.push_back(std::move(position));
        }
        return QByteArray::fromStdString(Json{{"positions", positions}}.dump());
    }
    static QByteArray eventMessage(qint64 deviceId) {
        return QByteArray::fromStdString(Json{{"events",
                                               {{{"id", 9001},
                                                 {"type", "ignitionOn"},
                                                 {"eventTime", "2024-01-15T12:00:01.000+00:00"},
                                                 {"deviceId", deviceId},
                                                 {"positionId", 0},
                                                 {"geofenceId", 0},
                                                 {"maintenanceId", 0},
                                                 {"attributes", Json::object()}}}}}
                                             .dump());
    }

private slots:
    void aLargeMessageIsMergedOverTurnsAndTheNextWaits() {
        StoreFixture f;
        f.loadFleet();
        DevicesController& store = f.store();
        LiveMessageQueue queue([&f] { return f.container().find<DevicesController>(); });
        const int count = 3 * int(LiveMessageQueue::kSlice) + 500;
        const QByteArray big = fleetMessage(count);
        QVERIFY(big.size() >= LiveMessageQueue::kReadAsideBytes);

        // Turns of the event loop, and in which of them positions were merged.
        int turn = 0;
        QTimer ticks;
        ticks.setInterval(0);
        connect(&ticks, &QTimer::timeout, this, [&] { ++turn; });
        ticks.start();
        std::set<int> mergeTurns;
        connect(&store, &DevicesController::positionsChanged, this,
                [&] { mergeTurns.insert(turn); });
        std::size_t positionsWhenEventCame = 0;
        connect(&store, &DevicesController::latestEventsChanged, this,
                [&] { positionsWhenEventCame = store.positions().size(); });

        const std::size_t before = store.positions().size();
        queue.push(big);
        queue.push(StoreFixture::positionMessage(77, 1, "{}", 42.0));
        queue.push(eventMessage(1));
        QCOMPARE(store.positions().size(), before);  // read aside, nothing merged yet
        QVERIFY(!queue.idle());

        QTRY_VERIFY(queue.idle());
        QCOMPARE(store.positions().size(), before + std::size_t(count));
        // The message behind the large one came after it: device 1 keeps its position.
        QCOMPARE(store.getPosition(1)->id, qint64(77));
        QCOMPARE(store.getPosition(1)->speed, 42.0);
        QCOMPARE(positionsWhenEventCame, before + std::size_t(count));
        QVERIFY(store.getLatestEventForDevice(1));
        // One turn for each slice of the large message (the small one follows the last).
        const auto slices =
            (std::size_t(count) + 1 + LiveMessageQueue::kSlice - 1) / LiveMessageQueue::kSlice;
        QVERIFY2(mergeTurns.size() >= slices, qPrintable(QString::number(mergeTurns.size())));
    }

    void anUnreadableMessageIsSkippedAndTheNextMerged() {
        StoreFixture f;
        f.loadFleet();
        LiveMessageQueue queue([&f] { return f.container().find<DevicesController>(); });
        QByteArray broken = fleetMessage(3 * int(LiveMessageQueue::kSlice));
        broken.chop(5);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Mensaje del canal en vivo ignorado: "));
        queue.push(broken);
        queue.push(StoreFixture::positionMessage(78, 1, "{}", 7.0));
        QTRY_VERIFY(queue.idle());
        QCOMPARE(f.store().getPosition(1)->id, qint64(78));
        QVERIFY(!f.store().getPosition(1000));
    }

    void aQueueThatGoesMergesNothingMore() {
        StoreFixture f;
        f.loadFleet();
        const std::size_t before = f.store().positions().size();
        auto queue = std::make_unique<LiveMessageQueue>(
            [&f] { return f.container().find<DevicesController>(); });
        queue->push(fleetMessage(3 * int(LiveMessageQueue::kSlice)));
        queue->push(StoreFixture::positionMessage(79, 1, "{}", 7.0));
        queue.reset();  // its reading goes on aside and ends in nothing
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(f.store().positions().size(), before);
    }
};

VELMO_TEST_GUILESS_MAIN(TestLiveMessageQueue)
#include "tst_live_message_queue.moc"
