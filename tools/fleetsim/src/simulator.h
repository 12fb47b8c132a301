#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <queue>
#include <string>
#include <utility>
#include <vector>

class Fleet;
class Store;

// The live side of the fleet: on every tick it plays the devices' timelines forward to
// now, reports positions of moving devices at the configured rate, raises their events
// and geofence crossings, and hands the sink one message per record, as a tracking server
// sends them: {"devices":[d]}, {"positions":[p]} or {"events":[e]}. An event goes out only
// when a rule of the owner with the web channel matches it (Store::notifiesOnWeb), with the
// server's text for it in attributes.message, and only while it is at most 15 minutes old.
// All its time is the clock given (fleetsim's own, which tests move forward).
class Simulator : public QObject {
    Q_OBJECT

public:
    using Json = nlohmann::ordered_json;
    using Sink = std::function<void(int userId, const std::string& message)>;
    using Clock = std::function<std::int64_t()>;

    Simulator(Fleet& fleet, Store& store, QObject* parent = nullptr);

    void setSink(Sink sink) { m_sink = std::move(sink); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Starts the periodic ticks; startMs is the fleet's start.
    void start();
    // Plays the fleet forward to nowMs and sends what happened.
    void advance(std::int64_t nowMs);

    // The first message of a new connection: the current position of every device.
    std::string snapshot(int userId);
    // A device's answer to an engine command arrives after the configured delay, on the clock.
    void sendCommand(int deviceId, const std::string& type);
    // A command to a device that is not connected waits until the device next comes on
    // line: then it goes out (event queuedCommandSent) and is answered like any other.
    void queueCommand(int deviceId, const std::string& type);
    // Events older than this when processed are not notified.
    static constexpr std::int64_t kNotifiedAgeMs = 15 * 60 * 1000;
    // Raises an event for a device now (control endpoint).
    void raiseEvent(int deviceId, const std::string& type, const std::optional<std::string>& alarm);
    // Announces a device whose fields changed.
    void announceDevice(int deviceId);

    std::int64_t now() const;
    std::uint64_t positionsEmitted() const { return m_positionsEmitted; }
    std::uint64_t eventsEmitted() const { return m_eventsEmitted; }

signals:
    // The simulation was played forward to nowMs (every tick, and every change on demand).
    void advanced(std::int64_t nowMs);

private:
    // The messages for one account, in the order their records came.
    struct Outbox {
        std::vector<std::string> messages;
    };
    struct PendingCommand {
        std::int64_t dueMs;
        int deviceId;
        std::string type;
    };

    void tick();
    void processMarks(int deviceId, std::int64_t afterMs, std::int64_t untilMs);
    std::int64_t emitPosition(int deviceId, std::int64_t ms,
                              const std::optional<std::string>& alarm = {});
    void emitEvent(int deviceId, const std::string& type, std::int64_t ms, std::int64_t positionId,
                   Json attributes, int geofenceId = 0);
    void setMoving(int deviceId, bool moving);
    void answerCommand(int deviceId, const std::string& type, std::int64_t nowMs);
    // The device came on line: its queued commands go out.
    void sendQueued(int deviceId, std::int64_t nowMs);
    void flush();
    // Queues one record for the device's owner as a message of its own.
    void queue(int deviceId, const char* kind, const Json& record);

    Fleet& m_fleet;
    Store& m_store;
    Sink m_sink;
    Clock m_clock;
    QTimer m_timer;
    std::int64_t m_lastTickMs = 0;
    double m_budget = 0;
    std::priority_queue<std::pair<std::int64_t, int>, std::vector<std::pair<std::int64_t, int>>,
                        std::greater<>>
        m_marks;
    std::vector<std::int64_t> m_processedUntil;
    std::vector<int> m_moving;
    std::vector<int> m_movingIndex;
    std::size_t m_cursor = 0;
    std::map<int, Outbox> m_outboxes;
    std::vector<PendingCommand> m_commands;
    std::map<int, std::vector<std::string>> m_queued;
    std::uint64_t m_positionsEmitted = 0;
    std::uint64_t m_eventsEmitted = 0;
};
