#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "day_plan.h"
#include "device_profile.h"
#include "device_sample.h"
#include "timeline_event.h"

// Everything a device does over time, as a pure function of the seed and the time:
// where it is, whether it reports, its odometer and engine hours, and its own events.
// Days are planned on demand and a few are kept.
class DeviceTimeline {
public:
    DeviceTimeline(const DeviceProfile& profile, std::uint64_t seed, std::int64_t originMs);

    const DeviceProfile& profile() const { return *m_profile; }
    std::int64_t originMs() const { return m_originMs; }

    std::shared_ptr<const DayPlan> day(std::int64_t dayIndex) const;
    DeviceSample sampleAt(std::int64_t ms) const;
    bool reportingAt(std::int64_t ms) const;
    // "online", "offline" or "unknown".
    std::string statusAt(std::int64_t ms) const;
    // The latest instant at or before ms at which the device reported, if any since origin.
    std::optional<std::int64_t> lastReportAtOrBefore(std::int64_t ms) const;
    // The first moment after ms at which the device's state changes.
    std::int64_t nextMarkAfter(std::int64_t ms) const;
    // Positions the device reported in [fromMs, toMs]: one every movingStepMs while the
    // ignition is on, one every parkedStepMs while parked, and one at every change.
    std::vector<DeviceSample> samples(std::int64_t fromMs, std::int64_t toMs,
                                      std::int64_t movingStepMs, std::int64_t parkedStepMs) const;
    // Events with a time in (afterMs, untilMs].
    std::vector<TimelineEvent> events(std::int64_t afterMs, std::int64_t untilMs) const;
    // The marks of the plans with a time in (afterMs, untilMs].
    std::vector<DayPlan::Mark> marks(std::int64_t afterMs, std::int64_t untilMs) const;

private:
    struct Totals {
        double distance = 0;
        std::int64_t engineMs = 0;
    };
    Totals totalsOf(std::int64_t dayIndex) const;
    Totals totalsBefore(std::int64_t dayIndex) const;
    std::optional<DayPlan::Outage> outageAt(std::int64_t ms) const;

    const DeviceProfile* m_profile;
    std::uint64_t m_seed;
    std::int64_t m_originMs;
    std::int64_t m_originDay;
    mutable std::map<std::int64_t, std::shared_ptr<const DayPlan>> m_days;
    mutable std::map<std::int64_t, std::uint64_t> m_dayUse;
    mutable std::uint64_t m_useCounter = 0;
    mutable std::map<std::int64_t, Totals> m_totals;
};
