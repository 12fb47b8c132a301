#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "device_sample.h"

// Trips, stops and the period summary of one device, computed from its positions in
// time order. A trip is a run of positions in motion; it ends at the first position
// that is no longer moving. A stop is a run of positions not in motion; it ends when
// the device moves again (or with the period). Speeds come out in km/h, distances and
// odometers in metres, durations and engine time in milliseconds.
class ReportCalculator {
public:
    struct Trip {
        DeviceSample start;
        DeviceSample end;
        double distance = 0;
        double averageKmh = 0;
        double maxKmh = 0;
        std::int64_t durationMs = 0;
    };

    struct Stop {
        DeviceSample start;
        DeviceSample end;
        std::int64_t durationMs = 0;
        std::int64_t engineMs = 0;
    };

    struct Summary {
        DeviceSample first;
        DeviceSample last;
        double distance = 0;
        double averageKmh = 0;
        double maxKmh = 0;
        std::int64_t engineMs = 0;
    };

    static std::vector<Trip> trips(const std::vector<DeviceSample>& samples);
    static std::vector<Stop> stops(const std::vector<DeviceSample>& samples);
    static std::optional<Summary> summary(const std::vector<DeviceSample>& samples);
};
