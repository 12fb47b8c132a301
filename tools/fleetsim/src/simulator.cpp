#include "simulator.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fleet.h"
#include "json_writer.h"
#include "store.h"
#include "time_text.h"

// Device ids run from 1 to fleet.size(), so the per-device vectors have one extra slot and entry 0
// stays unused. The timer is connected but not running until start(), and advance() can also be
// called directly.
Simulator::Simulator(Fleet& fleet, Store& store, QObject* parent)
    : QObject(parent),
      m_fleet(fleet),
      m_store(store),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    const auto count = static_cast<std::size_t>(fleet.size());
    m_processedUntil.assign(count + 1, fleet.startMs());
    m_movingIndex.assign(count + 1, -1);
    for (int id = 1; id <= fleet.size(); ++id) {
        Fleet::Live& live = fleet.live(id);
        // A device with an earlier report starts inside the geofences around that spot; otherwise
        // its first position would raise geofenceEnter for places it was already in.
        if (live.lastReportMs) {
            const DeviceSample sample = fleet.timeline(id).sampleAt(*live.lastReportMs);
            const auto inside = store.geofencesContaining(fleet.profile(id).ownerId,
                                                          sample.latitude, sample.longitude);
            live.insideGeofences = {inside.begin(), inside.end()};
        }
        // The flag alone does not put a device into m_moving; setMoving finds its index at -1 and
        // adds it.
        if (live.moving) {
            setMoving(id, true);
        }
        m_marks.push({fleet.timeline(id).nextMarkAfter(fleet.startMs()), id});
    }
    m_lastTickMs = fleet.startMs();
    connect(&m_timer, &QTimer::timeout, this, &Simulator::tick);
}

std::int64_t Simulator::now() const {
    return m_clock();
}

void Simulator::start() {
    m_timer.start(m_fleet.settings().tickMs);
}

void Simulator::tick() {
    advance(now());
}

void Simulator::queue(int deviceId, const char* kind, const Json& record) {
    Json message = Json::object();
    message[kind] = Json::array({record});
    m_outboxes[m_fleet.profile(deviceId).ownerId].messages.push_back(message.dump());
}

namespace {
// The server's text of an event, as its web channel carries it.
std::string eventMessage(const std::string& name, const std::string& type,
                         const nlohmann::ordered_json& attributes) {
    const auto text = [&](const char* key) {
        const auto it = attributes.find(key);
        return it != attributes.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (type == "ignitionOn") return name + ": ignition on";
    if (type == "ignitionOff") return name + ": ignition off";
    if (type == "deviceMoving") return name + " is moving";
    if (type == "deviceStopped") return name + " has stopped";
    if (type == "geofenceEnter") return name + " has entered a geofence";
    if (type == "geofenceExit") return name + " has exited a geofence";
    if (type == "alarm") return name + ": alarm " + text("alarm");
    if (type == "commandResult") return name + ": command result " + text("result");
    if (type == "queuedCommandSent") return name + ": queued command sent";
    if (type == "deviceOverspeed") {
        const auto speed = attributes.find("speed");
        char kmh[32] = "";
        if (speed != attributes.end() && speed->is_number())
            std::snprintf(kmh, sizeof kmh, " (%.1f km/h)", speed->get<double>() * 1.852);
        return name + " exceeds the speed limit" + kmh;
    }
    return name + ": " + type;
}
}  // namespace

// Removal is constant-time: the last entry takes the freed slot. Removing 4 from {4, 7, 9} gives
// {9, 7}, with 9 now at index 0. A call that changes nothing leaves the list alone.
void Simulator::setMoving(int deviceId, bool moving) {
    const auto index = static_cast<std::size_t>(deviceId);
    if (moving && m_movingIndex[index] < 0) {
        m_movingIndex[index] = static_cast<int>(m_moving.size());
        m_moving.push_back(deviceId);
    } else if (!moving && m_movingIndex[index] >= 0) {
        const int slot = m_movingIndex[index];
        const int last = m_moving.back();
        m_moving[static_cast<std::size_t>(slot)] = last;
        m_movingIndex[static_cast<std::size_t>(last)] = slot;
        m_moving.pop_back();
        // Cleared last, because when the device is itself the last entry, the lines above have
        // just written its old slot back.
        m_movingIndex[index] = -1;
    }
    m_fleet.live(deviceId).moving = moving;
}

void Simulator::advance(std::int64_t nowMs) {
    if (nowMs <= m_lastTickMs) {
        flush();
        emit advanced(nowMs);
        return;
    }
    while (!m_marks.empty() && m_marks.top().first <= nowMs) {
        const int deviceId = m_marks.top().second;
        m_marks.pop();
        const auto index = static_cast<std::size_t>(deviceId);
        processMarks(deviceId, m_processedUntil[index], nowMs);
        m_processedUntil[index] = nowMs;
        m_marks.push({m_fleet.timeline(deviceId).nextMarkAfter(nowMs), deviceId});
    }

    const double elapsed = static_cast<double>(nowMs - m_lastTickMs) / 1000.0;
    m_lastTickMs = nowMs;
    m_budget = std::min(m_budget + m_fleet.settings().rate * elapsed,
                        static_cast<double>(m_moving.size()));
    const auto count = static_cast<std::size_t>(std::floor(m_budget));
    m_budget -= static_cast<double>(count);
    for (std::size_t i = 0; i < count && !m_moving.empty(); ++i) {
        m_cursor = (m_cursor + 1) % m_moving.size();
        const int deviceId = m_moving[m_cursor];
        if (m_fleet.live(deviceId).lastEmittedMs < nowMs) {
            emitPosition(deviceId, nowMs);
        }
    }
    // Engine commands whose answer is due, in the order they were sent.
    std::vector<PendingCommand> due;
    for (auto it = m_commands.begin(); it != m_commands.end();) {
        if (it->dueMs <= nowMs) {
            due.push_back(*it);
            it = m_commands.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& command : due) answerCommand(command.deviceId, command.type, nowMs);
    flush();
    emit advanced(nowMs);
}

void Simulator::processMarks(int deviceId, std::int64_t afterMs, std::int64_t untilMs) {
    const DeviceTimeline& timeline = m_fleet.timeline(deviceId);
    Fleet::Live& live = m_fleet.live(deviceId);
    for (const auto& mark : timeline.marks(afterMs, untilMs)) {
        if (timeline.reportingAt(mark.ms) && mark.ms > live.lastEmittedMs) {
            emitPosition(deviceId, mark.ms,
                         mark.kind == DayPlan::MarkKind::Alarm
                             ? std::optional<std::string>(mark.alarm)
                             : std::nullopt);
        }
    }
    for (const auto& event : timeline.events(afterMs, untilMs)) {
        Json attributes = Json::object();
        if (event.type == "alarm") {
            attributes["alarm"] = event.alarm;
        } else if (event.type == "deviceOverspeed") {
            attributes["speed"] = JsonWriter::round(event.speedKnots, 2);
            attributes["speedLimit"] = event.speedLimitKnots;
        }
        const std::int64_t positionId = timeline.reportingAt(event.ms)
                                            ? m_fleet.positionId(deviceId, event.ms)
                                            : live.positionId.value_or(0);
        emitEvent(deviceId, event.type, event.ms, positionId, std::move(attributes));
    }
    const std::string status = timeline.statusAt(untilMs);
    if (status != live.status) {
        live.status = status;
        queue(deviceId, "devices", m_fleet.deviceJson(deviceId));
        if (status == "online") sendQueued(deviceId, untilMs);
    }
    const bool moving = timeline.reportingAt(untilMs) &&
                        timeline.sampleAt(untilMs).phase == DeviceSample::Phase::Driving;
    setMoving(deviceId, moving);
}

std::int64_t Simulator::emitPosition(int deviceId, std::int64_t ms,
                                     const std::optional<std::string>& alarm) {
    Fleet::Live& live = m_fleet.live(deviceId);
    ms = std::max(ms, live.lastEmittedMs + 1);
    Json position = m_fleet.positionAt(deviceId, ms, alarm);
    const std::int64_t id = position["id"].get<std::int64_t>();
    live.lastEmittedMs = ms;
    live.lastReportMs = ms;
    live.positionId = id;

    queue(deviceId, "positions", position);
    ++m_positionsEmitted;

    std::set<int> inside;
    if (position["geofenceIds"].is_array()) {
        for (const auto& geofenceId : position["geofenceIds"]) {
            inside.insert(geofenceId.get<int>());
        }
    }
    for (int geofenceId : inside) {
        if (live.insideGeofences.count(geofenceId) == 0) {
            emitEvent(deviceId, "geofenceEnter", ms, id, Json::object(), geofenceId);
        }
    }
    for (int geofenceId : live.insideGeofences) {
        if (inside.count(geofenceId) == 0 && m_store.geofence(geofenceId) != nullptr) {
            emitEvent(deviceId, "geofenceExit", ms, id, Json::object(), geofenceId);
        }
    }
    live.insideGeofences = std::move(inside);
    return id;
}

void Simulator::emitEvent(int deviceId, const std::string& type, std::int64_t ms,
                          std::int64_t positionId, Json attributes, int geofenceId) {
    const int ownerId = m_fleet.profile(deviceId).ownerId;
    if (now() - ms > kNotifiedAgeMs ||
        !m_store.notifiesOnWeb(ownerId, deviceId, type, attributes)) {
        return;
    }
    attributes["message"] = eventMessage(m_fleet.record(deviceId).name, type, attributes);
    queue(deviceId, "events",
          JsonWriter::event(Fleet::eventId(positionId, type, geofenceId), deviceId, type, ms,
                            positionId, std::move(attributes), geofenceId));
    ++m_eventsEmitted;
}

void Simulator::flush() {
    for (auto& [userId, box] : m_outboxes) {
        std::vector<std::string> messages = std::move(box.messages);
        box.messages.clear();
        if (!m_sink) continue;
        for (const std::string& message : messages) m_sink(userId, message);
    }
}

// Reads the last known state without advancing the fleet. Devices with no position are left out,
// and the "positions" key is present even when the list is empty.
std::string Simulator::snapshot(int userId) {
    Json positions = Json::array();
    const std::int64_t nowMs = now();
    for (int deviceId : m_fleet.devicesOf(userId)) {
        const auto& id = m_fleet.live(deviceId).positionId;
        if (!id) {
            continue;
        }
        if (auto position = m_fleet.positionById(*id, userId, nowMs + 60000)) {
            positions.push_back(std::move(*position));
        }
    }
    return Json{{"positions", std::move(positions)}}.dump();
}

void Simulator::sendCommand(int deviceId, const std::string& type) {
    const int delay = m_fleet.settings().commandDelayMs;
    m_commands.push_back({now() + delay, deviceId, type});
    // The tick that follows the delay answers it; this one comes a little sooner when the
    // ticks are far apart.
    QTimer::singleShot(delay + 1, this, [this] { advance(now()); });
}

void Simulator::queueCommand(int deviceId, const std::string& type) {
    m_queued[deviceId].push_back(type);
}

void Simulator::sendQueued(int deviceId, std::int64_t nowMs) {
    const auto found = m_queued.find(deviceId);
    if (found == m_queued.end()) return;
    const std::vector<std::string> types = std::move(found->second);
    m_queued.erase(found);
    const Fleet::Live& live = m_fleet.live(deviceId);
    for (const std::string& type : types) {
        emitEvent(deviceId, "queuedCommandSent", nowMs, live.positionId.value_or(0),
                  Json::object());
        sendCommand(deviceId, type);
    }
}

void Simulator::answerCommand(int deviceId, const std::string& type, std::int64_t nowMs) {
    Fleet::Live& live = m_fleet.live(deviceId);
    const DeviceTimeline& timeline = m_fleet.timeline(deviceId);
    const bool blocked = m_fleet.blockedAt(deviceId, nowMs);
    std::string result;
    bool nowBlocked = blocked;
    if (live.status == "offline") {
        result = "Device is offline, the command is not sent!";
    } else if (live.status == "unknown") {
        result = "No response from device!";
    } else if (type == "engineStop") {
        result = blocked
                     ? "Already in the state of fuel supply cut off, the command is not running!"
                     : "Cut off fuel supply: Success!";
        nowBlocked = true;
    } else {
        result = "Restore fuel supply: Success!";
        nowBlocked = false;
    }
    const std::int64_t ms = std::max(nowMs, live.lastEmittedMs + 1);
    if (nowBlocked != blocked) {
        live.blockedChanges.emplace_back(ms, nowBlocked);
    }
    // A device that is not reporting answers from where it was last seen.
    const std::int64_t fixMs = timeline.reportingAt(ms) ? ms : live.lastReportMs.value_or(ms);
    Json position = m_fleet.positionAt(deviceId, fixMs);
    const std::int64_t id = m_fleet.positionId(deviceId, ms);
    position["id"] = id;
    position["serverTime"] = TimeText::iso(ms);
    position["attributes"]["result"] = result;
    if (m_fleet.profile(deviceId).engineCommands) {
        position["attributes"]["blocked"] = nowBlocked;
    }
    m_fleet.keepPosition(id, position);
    live.lastEmittedMs = ms;
    live.positionId = id;
    queue(deviceId, "positions", position);
    ++m_positionsEmitted;
    emitEvent(deviceId, "commandResult", ms, id, Json{{"result", result}});
}

void Simulator::raiseEvent(int deviceId, const std::string& type,
                           const std::optional<std::string>& alarm) {
    const std::int64_t nowMs = now();
    advance(nowMs);
    Fleet::Live& live = m_fleet.live(deviceId);
    Json attributes = Json::object();
    if (alarm) {
        attributes["alarm"] = *alarm;
    }
    if (type == "deviceOverspeed") {
        const double limit = m_fleet.profile(deviceId).speedLimitKnots;
        attributes["speed"] = JsonWriter::round(limit > 0 ? limit * 1.25 : 50.0, 2);
        attributes["speedLimit"] = limit;
    }
    if (type == "deviceOnline" || type == "deviceOffline" || type == "deviceUnknown") {
        // The status changes; the server raises no status event (they are off by default).
        live.status = type == "deviceOnline"    ? "online"
                      : type == "deviceOffline" ? "offline"
                                                : "unknown";
        queue(deviceId, "devices", m_fleet.deviceJson(deviceId));
        if (live.status == "online") sendQueued(deviceId, nowMs);
    } else {
        const std::int64_t positionId = emitPosition(deviceId, nowMs, alarm);
        emitEvent(deviceId, type, nowMs, positionId, std::move(attributes));
    }
    flush();
}

void Simulator::announceDevice(int deviceId) {
    queue(deviceId, "devices", m_fleet.deviceJson(deviceId));
    flush();
}
