#pragma once

#include <cstdint>
#include <vector>

#include "device_profile.h"

// Draws the fleet from a seed: categories, cities, names, places and availability.
class FleetGenerator {
public:
    struct Options {
        std::uint64_t seed = 1;
        int deviceCount = 25;
        // User ids that own the devices, in turn (device i belongs to owners[i % size]).
        std::vector<int> owners = {1};
        std::int64_t startMs = 0;
    };

    static std::vector<DeviceProfile> generate(const Options& options);
};
