#include "control_api.h"

#include <set>

#include "fault_injector.h"
#include "fleet.h"
#include "live_channel.h"
#include "request_log.h"
#include "sim_clock.h"
#include "simulator.h"
#include "store.h"
#include "time_text.h"

namespace {
using Json = nlohmann::ordered_json;

// An empty or blank body counts as an empty object, so requests without a body pass. Malformed
// JSON and valid JSON that is not an object, such as [1], give nullopt.
std::optional<Json> object(const QByteArray& body) {
    if (body.trimmed().isEmpty()) {
        return Json::object();
    }
    // The false argument makes the parser return a discarded value instead of throwing. This
    // matters because the caller runs this outside its try block.
    Json json = Json::parse(body.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        return std::nullopt;
    }
    return json;
}
}  // namespace

ControlApi::ControlApi(FaultInjector& faults, LiveChannel& channel, Simulator& simulator,
                       Fleet& fleet, Store& store, RequestLog& requests, SimClock& clock)
    : m_faults(faults),
      m_channel(channel),
      m_simulator(simulator),
      m_fleet(fleet),
      m_store(store),
      m_requests(requests),
      m_clock(clock) {}

HttpReply ControlApi::handle(const ApiRequest& request) {
    const auto body = object(request.body);
    if (!body) {
        return HttpReply::text(400, "Malformed JSON body");
    }
    const std::string& path = request.path;
    const std::string& method = request.method;
    try {
        if (path == "/fleetsim/state" && method == "GET") {
            Json state;
            state["devices"] = m_fleet.size();
            state["accounts"] = m_store.userIds().size();
            state["seed"] = m_fleet.settings().seed;
            state["startTime"] = TimeText::iso(m_fleet.startMs());
            state["historyStart"] = TimeText::iso(m_fleet.originMs());
            state["connections"] = m_channel.connectionCount();
            state["positionsEmitted"] = m_simulator.positionsEmitted();
            state["eventsEmitted"] = m_simulator.eventsEmitted();
            state["messagesSent"] = m_channel.messagesSent();
            state["bytesSent"] = m_channel.bytesSent();
            state["requestsReceived"] = m_requests.received();
            state["now"] = TimeText::iso(m_clock.now());
            state["clockOffsetMs"] = m_clock.offsetMs();
            state["keepAlivesSent"] = m_channel.keepAlivesSent();
            state["idleConnectionsClosed"] = m_channel.idleClosed();
            state["nonJsonMessages"] = m_channel.nonJsonMessages();
            return HttpReply::json(state);
        }
        if (path == "/fleetsim/clock" && method == "POST") {
            const auto ms = body->at("advanceMs").get<std::int64_t>();
            if (ms < 0) {
                return HttpReply::text(400, "advanceMs must not be negative");
            }
            // Time moves on at once: the timeline, due answers, keep-alives and idle
            // connections catch up before the reply.
            m_clock.advance(ms);
            m_simulator.advance(m_clock.now());
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/faults" && method == "POST") {
            FaultInjector::Rule rule;
            rule.path = body->at("path").get<std::string>();
            rule.status = body->at("status").get<int>();
            rule.method = body->value("method", std::string());
            rule.query = body->value("query", std::string());
            rule.remaining = body->value("times", -1);
            rule.body = body->value("body", rule.body);
            if (rule.status < 100 || rule.status > 599 || rule.path.empty()) {
                return HttpReply::text(400, "path and a status from 100 to 599 are required");
            }
            m_faults.add(rule);
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/requests" && method == "GET") {
            return HttpReply::json(m_requests.toJson());
        }
        if (path == "/fleetsim/requests" && method == "DELETE") {
            m_requests.clear();
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/faults" && method == "DELETE") {
            m_faults.clear();
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/delay" && method == "POST") {
            const int ms = body->at("ms").get<int>();
            if (ms < 0) {
                return HttpReply::text(400, "ms must not be negative");
            }
            m_faults.setDelay(ms, body->value("path", std::string()));
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/sessions/expire" && method == "POST") {
            // Every session ends, as at a server's session timeout; live connections stay
            // open until they close (a new upgrade then needs a new session).
            m_store.closeSessions();
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/sockets/drop" && method == "POST") {
            m_channel.dropAll();
            return HttpReply::noContent();
        }
        if (path == "/fleetsim/sockets/malformed" && method == "POST") {
            const std::string kind = body->value("kind", std::string("text"));
            if (kind == "text") {
                m_channel.sendToAll(QStringLiteral("{\"positions\":[{\"id\":"));
            } else if (kind == "record") {
                // A whole JSON message whose position breaks the number rules: an integer
                // altitude and a fractional id.
                m_channel.sendToAll(QStringLiteral(
                    "{\"positions\":[{\"id\":1.5,\"attributes\":{},\"deviceId\":1,"
                    "\"protocol\":\"gt06\",\"serverTime\":\"2024-01-01T00:00:00.000Z\","
                    "\"deviceTime\":\"2024-01-01T00:00:00.000Z\",\"fixTime\":\"2024-01-01T00:00:"
                    "00.000Z\",\"outdated\":false,\"valid\":true,\"latitude\":19.4,\"longitude\":"
                    "-99.1,\"altitude\":0,\"speed\":0.0,\"course\":0.0,\"address\":null,"
                    "\"accuracy\":0.0,\"network\":null,\"geofenceIds\":null}]}"));
            } else {
                return HttpReply::text(400, "kind must be text or record");
            }
            return HttpReply::noContent();
        }
        const std::string devicesPrefix = "/fleetsim/devices/";
        if (path.rfind(devicesPrefix, 0) == 0 && method == "POST") {
            const std::string rest = path.substr(devicesPrefix.size());
            const auto slash = rest.find('/');
            if (slash == std::string::npos || rest.substr(slash) != "/events") {
                return HttpReply::text(404, "Not found");
            }
            const int deviceId = std::stoi(rest.substr(0, slash));
            if (!m_fleet.exists(deviceId)) {
                return HttpReply::text(404, "Device not found");
            }
            // The status types change the device's status (no event: status events are
            // off); the others are raised as events with a new position.
            static const std::set<std::string> types = {
                "deviceOnline",   "deviceOffline", "deviceUnknown", "deviceMoving",
                "deviceStopped",  "ignitionOn",    "ignitionOff",   "deviceOverspeed",
                "deviceFuelDrop", "alarm",         "maintenance",   "driverChanged",
                "geofenceEnter",  "geofenceExit"};
            const std::string type = body->at("type").get<std::string>();
            if (types.count(type) == 0) {
                return HttpReply::text(400, "Unsupported event type " + type);
            }
            std::optional<std::string> alarm;
            if (body->contains("alarm")) {
                alarm = body->at("alarm").get<std::string>();
            } else if (type == "alarm") {
                alarm = "sos";
            }
            m_simulator.raiseEvent(deviceId, type, alarm);
            return HttpReply::noContent();
        }
    } catch (const std::exception& e) {
        return HttpReply::text(400, std::string("Bad control request: ") + e.what());
    }
    return HttpReply::text(404, "Not found");
}
