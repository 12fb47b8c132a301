#pragma once

#include <cstdint>

// The state of a device at one instant, as its tracker would report it.
struct DeviceSample {
    enum class Phase { Parked, Idle, Driving };

    std::int64_t ms = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double speedKnots = 0;
    double course = 0;
    bool ignition = false;
    bool motion = false;
    // Metres travelled since the device was installed.
    double odometer = 0;
    // Milliseconds of engine running time since the device was installed.
    std::int64_t engineMs = 0;
    Phase phase = Phase::Parked;
    // The place the device stands at when not driving (index into its places), else -1.
    int place = -1;
};
