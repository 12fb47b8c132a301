#pragma once

#include "api_request.h"
#include "http_reply.h"

class FaultInjector;
class Fleet;
class LiveChannel;
class RequestLog;
class SimClock;
class Simulator;
class Store;

// The /fleetsim endpoints that tests use to inject faults and drive the fleet. No
// session is needed; the server listens on loopback.
//
//   GET    /fleetsim/state                 counters and settings
//   POST   /fleetsim/faults                {"path", "status", "method"?, "times"?, "body"?}
//   DELETE /fleetsim/faults                clears faults and delays
//   POST   /fleetsim/delay                 {"ms", "path"?}
//   POST   /fleetsim/sessions/expire       ends every session (live connections stay open)
//   POST   /fleetsim/sockets/drop          closes every live connection
//   POST   /fleetsim/sockets/malformed     {"kind": "text" | "record"}
//   POST   /fleetsim/devices/{id}/events   {"type", "alarm"?}
//   POST   /fleetsim/clock                 {"advanceMs"}: moves fleetsim's time forward
//   GET    /fleetsim/requests              the REST requests received, oldest first
//   DELETE /fleetsim/requests              forgets them
class ControlApi {
public:
    ControlApi(FaultInjector& faults, LiveChannel& channel, Simulator& simulator, Fleet& fleet,
               Store& store, RequestLog& requests, SimClock& clock);

    HttpReply handle(const ApiRequest& request);

private:
    FaultInjector& m_faults;
    LiveChannel& m_channel;
    Simulator& m_simulator;
    Fleet& m_fleet;
    Store& m_store;
    RequestLog& m_requests;
    SimClock& m_clock;
};
