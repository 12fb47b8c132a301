#pragma once

#include <nlohmann/json.hpp>

#include "device_profile.h"
#include "device_sample.h"

class Random;

// What a device's tracker writes about one fix, by its family (TrackerFamily): the attribute
// keys, their kinds and units (volts, metres, milliseconds, percent), and the networks.
class TrackerAttributes {
public:
    using Json = nlohmann::ordered_json;

    // The position's attributes as the tracker writes them (without the server's own: alarm,
    // blocked, result).
    static Json of(const DeviceProfile& profile, const DeviceSample& sample, Random& noise);
    // The position's "network": cells and Wi-Fi access points the tracker saw, leaving an empty
    // list out; null for a tracker that reports none.
    static Json network(const DeviceProfile& profile, const DeviceSample& sample, Random& noise);
};
