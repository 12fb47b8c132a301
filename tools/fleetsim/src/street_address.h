#pragma once

#include <string>

#include "device_profile.h"

// A plausible street address for a point of a device's city; stable within a block.
class StreetAddress {
public:
    static std::string of(const DeviceProfile& device, double latitude, double longitude);
};
