#pragma once

#include <cstdint>
#include <string>

// An event a device raises on its own (ignition, motion, speeding, alarms).
struct TimelineEvent {
    std::int64_t ms = 0;
    std::string type;
    // The alarm kind for "alarm" events.
    std::string alarm;
    // Speed and limit in knots for "deviceOverspeed" events.
    double speedKnots = 0;
    double speedLimitKnots = 0;
};
