#pragma once

#include <cstdint>

#include "day_plan.h"
#include "device_profile.h"

// Plans one day of one device from the seed; the same inputs always give the same plan.
class DayPlanner {
public:
    static constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

    static std::int64_t dayIndexOf(const DeviceProfile& device, std::int64_t ms);
    static std::int64_t dayStart(const DeviceProfile& device, std::int64_t dayIndex);
    static DayPlan plan(const DeviceProfile& device, std::uint64_t seed, std::int64_t dayIndex);
};
