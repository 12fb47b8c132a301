#pragma once

#include <cstdint>
#include <string>

// An event a device raises on its own (ignition, motion, alarms, connection).
struct TimelineEvent {
    std::int64_t ms = 0;
    std::string type;
    // The alarm kind for "alarm" events.
    std::string alarm;
    // Speed and limit in knots for "overspeed" events.
    double speedKnots = 0;
    double speedLimitKnots = 0;
};
