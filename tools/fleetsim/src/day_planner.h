#pragma once

#include <cstdint>
#include <optional>

#include "day_plan.h"
#include "device_profile.h"

// Plans one day of one device from the seed; the same inputs always give the same plan.
class DayPlanner {
public:
    static constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

    static std::int64_t dayIndexOf(const DeviceProfile& device, std::int64_t ms);
    static std::int64_t dayStart(const DeviceProfile& device, std::int64_t dayIndex);
    // Without detail the plan holds only the day's distance and engine time: what the
    // odometer and engine hours of later days need.
    static DayPlan plan(const DeviceProfile& device, std::uint64_t seed, std::int64_t dayIndex,
                        bool detailed = true);
    // The day's loss of connection, if it has one (also in the plan).
    static std::optional<DayPlan::Outage> outage(const DeviceProfile& device, std::uint64_t seed,
                                                 std::int64_t dayIndex);
};
