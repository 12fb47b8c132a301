#include "device_timeline.h"

#include <algorithm>
#include <cmath>

#include "day_planner.h"
#include "geo.h"
#include "random.h"

namespace {
// The live loop works on today's plan; reports walk days in order.
constexpr std::size_t kKeptDays = 1;

// Next multiple of step at or after value: 25 with step 10 gives 30, and 30 stays 30. The second
// modulo keeps the remainder positive for negative values, so -5 gives 0. The step must be above
// zero.
std::int64_t ceilTo(std::int64_t value, std::int64_t step) {
    const std::int64_t remainder = ((value % step) + step) % step;
    return remainder == 0 ? value : value + (step - remainder);
}

// A few metres of GPS noise that changes once a minute.
void jitter(const DeviceProfile& device, std::int64_t ms, double& lat, double& lon) {
    // The minute number is part of the key, so calls within one minute shift the place by the same
    // amount and a parked device does not tremble from sample to sample.
    Random random(
        {static_cast<std::uint64_t>(device.id), 0x717ULL, static_cast<std::uint64_t>(ms / 60000)});
    Geo::offset(lat, lon, random.uniform(-2.5, 2.5), random.uniform(-2.5, 2.5), lat, lon);
}
}  // namespace

// Only the address of the profile is kept, so the profile must outlive the timeline and must not
// move. Changing it later would leave cached plans and totals that no longer fit it.
DeviceTimeline::DeviceTimeline(const DeviceProfile& profile, std::uint64_t seed,
                               std::int64_t originMs)
    : m_profile(&profile),
      m_seed(seed),
      m_originMs(originMs),
      m_originDay(DayPlanner::dayIndexOf(profile, originMs)) {}

// Hands out shared ownership, so a caller that keeps the pointer can go on using the plan after
// the cache has dropped it.
std::shared_ptr<const DayPlan> DeviceTimeline::day(std::int64_t dayIndex) const {
    // Stamped before the lookup, so hits count as use too, and a day just planned carries the
    // highest stamp and is not the one evicted below.
    m_dayUse[dayIndex] = ++m_useCounter;
    auto found = m_days.find(dayIndex);
    if (found != m_days.end()) {
        return found->second;
    }
    auto plan = std::make_shared<const DayPlan>(DayPlanner::plan(*m_profile, m_seed, dayIndex));
    m_days[dayIndex] = plan;
    while (m_days.size() > kKeptDays) {
        auto oldest =
            std::min_element(m_dayUse.begin(), m_dayUse.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        // The plan goes first, because erasing the use entry invalidates the iterator that holds
        // the key.
        m_days.erase(oldest->first);
        m_dayUse.erase(oldest);
    }
    return plan;
}

// Takes the totals from a cached plan if there is one, else from a short plan without legs or
// marks. Both give the same numbers, so the answer does not depend on what is cached. Totals are
// small and are kept for good, unlike plans.
DeviceTimeline::Totals DeviceTimeline::totalsOf(std::int64_t dayIndex) const {
    auto found = m_totals.find(dayIndex);
    if (found != m_totals.end()) {
        return found->second;
    }
    const auto cached = m_days.find(dayIndex);
    const DayPlan plan =
        cached != m_days.end() ? DayPlan{} : DayPlanner::plan(*m_profile, m_seed, dayIndex, false);
    const DayPlan& source = cached != m_days.end() ? *cached->second : plan;
    const Totals totals{source.distance, source.engineMs};
    m_totals[dayIndex] = totals;
    return totals;
}

// Sums whole days from the origin day up to, but not including, dayIndex: with origin day 100, day
// 103 adds 100, 101 and 102. Days at or before the origin day give zero. The origin day counts in
// full, with any trips before the origin instant.
DeviceTimeline::Totals DeviceTimeline::totalsBefore(std::int64_t dayIndex) const {
    Totals sum;
    for (std::int64_t d = m_originDay; d < dayIndex; ++d) {
        const Totals totals = totalsOf(d);
        sum.distance += totals.distance;
        sum.engineMs += totals.engineMs;
    }
    return sum;
}

// Does not check whether the device reports at ms; callers that want only reported positions ask
// reportingAt first, as samples() does.
DeviceSample DeviceTimeline::sampleAt(std::int64_t ms) const {
    const DeviceProfile& device = *m_profile;
    // Held for the whole call, because previous and current below point into this plan.
    const auto plan = day(DayPlanner::dayIndexOf(device, ms));
    const Totals before = totalsBefore(plan->index);
    double distance = before.distance;
    std::int64_t engine = before.engineMs;

    DeviceSample sample;
    sample.ms = ms;
    sample.altitude = device.altitude;
    const DayPlan::Trip* previous = nullptr;
    const DayPlan::Trip* current = nullptr;
    for (const auto& trip : plan->trips) {
        if (trip.ignitionOnMs > ms) {
            break;
        }
        // A trip ends just before its ignitionOffMs: at that very instant it counts as finished,
        // and the device as parked.
        if (ms >= trip.ignitionOffMs) {
            distance += trip.distance;
            if (device.vehicleTracker) {
                engine += trip.ignitionOffMs - trip.ignitionOnMs;
            }
            previous = &trip;
            continue;
        }
        current = &trip;
        break;
    }

    auto placeOf = [&](int index) { return device.places[static_cast<std::size_t>(index)]; };
    if (current == nullptr) {
        // Before the first trip the device stands at place 0, where the day's chain begins, with
        // course 0.
        sample.place = previous != nullptr ? previous->toPlace : 0;
        const auto place = placeOf(sample.place);
        sample.latitude = place.first;
        sample.longitude = place.second;
        sample.course = previous != nullptr ? previous->legs.back().course : 0.0;
        sample.phase = DeviceSample::Phase::Parked;
        jitter(device, ms, sample.latitude, sample.longitude);
    } else {
        if (device.vehicleTracker) {
            engine += ms - current->ignitionOnMs;
        }
        // The wait with the engine running before or after the drive. Without a vehicle tracker
        // the drive fills the whole trip, so this branch is not reached.
        if (ms < current->driveStartMs || ms >= current->driveEndMs) {
            const bool atStart = ms < current->driveStartMs;
            sample.place = atStart ? current->fromPlace : current->toPlace;
            const auto place = placeOf(sample.place);
            sample.latitude = place.first;
            sample.longitude = place.second;
            sample.course = atStart ? current->legs.front().course : current->legs.back().course;
            // After the drive the whole trip has been covered; before it, none of it.
            if (!atStart) {
                distance += current->distance;
            }
            sample.phase = DeviceSample::Phase::Idle;
            jitter(device, ms, sample.latitude, sample.longitude);
        } else {
            // Always finds a leg: the last one ends at driveEndMs, and ms is below that here.
            const auto leg = std::find_if(current->legs.begin(), current->legs.end(),
                                          [ms](const DayPlan::Leg& l) { return ms < l.endMs; });
            for (auto it = current->legs.begin(); it != leg; ++it) {
                distance += it->length;
            }
            // Five seconds into a leg of 20 seconds the fraction is 0.25, so a 200 m leg adds 50
            // m. Position and odometer use the same fraction and so advance together.
            const double fraction = static_cast<double>(ms - leg->startMs) /
                                    static_cast<double>(leg->endMs - leg->startMs);
            sample.latitude = leg->fromLatitude + fraction * (leg->toLatitude - leg->fromLatitude);
            sample.longitude =
                leg->fromLongitude + fraction * (leg->toLongitude - leg->fromLongitude);
            distance += fraction * leg->length;
            // One draw set per second of time. The noise touches only the sample; events()
            // compares the planned speed with the limit, so it cannot set off an overspeed event.
            Random noise({static_cast<std::uint64_t>(device.id), 0x5BEEDULL,
                          static_cast<std::uint64_t>(ms / 1000)});
            sample.speedKnots = leg->speedKnots * noise.uniform(0.96, 1.04);
            // Adding 360 before the modulo keeps the course in range: 0.5 with noise of -1.5
            // becomes 359, not -1.
            sample.course = std::fmod(leg->course + noise.uniform(-1.5, 1.5) + 360.0, 360.0);
            sample.altitude += noise.uniform(-3, 3);
            sample.motion = true;
            sample.phase = DeviceSample::Phase::Driving;
        }
        sample.ignition = device.vehicleTracker;
    }
    sample.odometer = device.odometerBase + distance;
    sample.engineMs = device.hoursBase + engine;
    return sample;
}

// Needs no day plan, which keeps the status questions cheap and leaves the plan cache alone.
std::optional<DayPlan::Outage> DeviceTimeline::outageAt(std::int64_t ms) const {
    return DayPlanner::outage(*m_profile, m_seed, DayPlanner::dayIndexOf(*m_profile, ms));
}

bool DeviceTimeline::reportingAt(std::int64_t ms) const {
    const DeviceProfile& device = *m_profile;
    if (ms < m_originMs || device.availability == DeviceProfile::Availability::Never) {
        return false;
    }
    if (device.availability != DeviceProfile::Availability::Normal && ms >= device.cutMs) {
        return false;
    }
    const auto outage = outageAt(ms);
    // Silence begins at unknownMs itself, and onlineMs is already a reporting instant.
    return !outage || ms < outage->unknownMs || ms >= outage->onlineMs;
}

std::string DeviceTimeline::statusAt(std::int64_t ms) const {
    const DeviceProfile& device = *m_profile;
    switch (device.availability) {
        case DeviceProfile::Availability::Never:
            return "offline";
        case DeviceProfile::Availability::OfflineSince:
            if (ms >= device.cutMs) {
                return "offline";
            }
            break;
        case DeviceProfile::Availability::UnknownSince:
            if (ms >= device.cutMs) {
                return "unknown";
            }
            break;
        case DeviceProfile::Availability::Normal:
            break;
    }
    // With marks at 10:00, 10:05 and 10:40 the status is unknown at 10:03, offline at 10:20 and
    // online from 10:40 on. Devices with a cut have no outages, so they are online until it.
    const auto outage = outageAt(ms);
    if (outage && ms >= outage->unknownMs && ms < outage->onlineMs) {
        return ms < outage->offlineMs ? "unknown" : "offline";
    }
    return "online";
}

std::optional<std::int64_t> DeviceTimeline::lastReportAtOrBefore(std::int64_t ms) const {
    const DeviceProfile& device = *m_profile;
    if (device.availability == DeviceProfile::Availability::Never) {
        return std::nullopt;
    }
    std::int64_t t = ms;
    // The cut instant itself is silent, so the search starts one second before it.
    if (device.availability != DeviceProfile::Availability::Normal && t >= device.cutMs) {
        t = device.cutMs - 1000;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (t < m_originMs) {
            return std::nullopt;
        }
        if (reportingAt(t)) {
            return t;
        }
        const auto outage = outageAt(t);
        if (!outage) {
            return std::nullopt;
        }
        // An outage starts at least an hour into its day, so one second before it is still the
        // same day and outside any outage. The next attempt therefore settles the answer.
        t = outage->unknownMs - 1000;
    }
    return std::nullopt;
}

std::int64_t DeviceTimeline::nextMarkAfter(std::int64_t ms) const {
    const DeviceProfile& device = *m_profile;
    std::int64_t best = INT64_MAX;
    if (device.availability != DeviceProfile::Availability::Normal &&
        device.availability != DeviceProfile::Availability::Never && device.cutMs > ms) {
        best = device.cutMs;
    }
    // Marks are sorted within a day, so the first later one is the earliest of its day. The cut
    // has no mark in the plans and competes through best; INT64_MAX is returned when nothing is
    // found.
    for (std::int64_t d = DayPlanner::dayIndexOf(device, ms);
         d < DayPlanner::dayIndexOf(device, ms) + 3; ++d) {
        for (const auto& mark : day(d)->marks) {
            if (mark.ms > ms) {
                return std::min(best, mark.ms);
            }
        }
    }
    return best;
}

// The start is left out and the end is included, so windows that follow on from each other neither
// lose nor repeat a mark: one at 100 falls in (0, 100] and not in (100, 200].
std::vector<DayPlan::Mark> DeviceTimeline::marks(std::int64_t afterMs, std::int64_t untilMs) const {
    std::vector<DayPlan::Mark> result;
    if (untilMs <= afterMs) {
        return result;
    }
    const DeviceProfile& device = *m_profile;
    for (std::int64_t d = DayPlanner::dayIndexOf(device, afterMs);
         d <= DayPlanner::dayIndexOf(device, untilMs); ++d) {
        // The cache is what keeps this plan alive during the loop, so the body must not ask day()
        // for another day.
        for (const auto& mark : day(d)->marks) {
            if (mark.ms > afterMs && mark.ms <= untilMs) {
                result.push_back(mark);
            }
        }
    }
    return result;
}

std::vector<TimelineEvent> DeviceTimeline::events(std::int64_t afterMs,
                                                  std::int64_t untilMs) const {
    std::vector<TimelineEvent> result;
    const DeviceProfile& device = *m_profile;
    if (device.availability == DeviceProfile::Availability::Never) {
        return result;
    }
    afterMs = std::max(afterMs, m_originMs - 1);
    std::shared_ptr<const DayPlan> plan;
    for (const auto& mark : marks(afterMs, untilMs)) {
        TimelineEvent event;
        event.ms = mark.ms;
        const bool connection = mark.kind == DayPlan::MarkKind::ConnectionUnknown ||
                                mark.kind == DayPlan::MarkKind::ConnectionOffline ||
                                mark.kind == DayPlan::MarkKind::ConnectionOnline;
        if (!connection && !reportingAt(mark.ms)) {
            continue;
        }
        auto overspeed = [&](int tripIndex, int legIndex) {
            if (!plan || plan->index != DayPlanner::dayIndexOf(device, mark.ms)) {
                plan = day(DayPlanner::dayIndexOf(device, mark.ms));
            }
            const auto& leg = plan->trips[static_cast<std::size_t>(tripIndex)]
                                  .legs[static_cast<std::size_t>(legIndex)];
            if (device.speedLimitKnots > 0 && leg.speedKnots > device.speedLimitKnots) {
                TimelineEvent fast;
                fast.ms = mark.ms;
                fast.type = "deviceOverspeed";
                fast.speedKnots = leg.speedKnots;
                fast.speedLimitKnots = device.speedLimitKnots;
                result.push_back(fast);
            }
        };
        switch (mark.kind) {
            case DayPlan::MarkKind::IgnitionOn:
                event.type = "ignitionOn";
                break;
            case DayPlan::MarkKind::DriveStart:
                event.type = "deviceMoving";
                result.push_back(event);
                overspeed(mark.trip, 0);
                continue;
            case DayPlan::MarkKind::LegStart:
                overspeed(mark.trip, mark.leg);
                continue;
            case DayPlan::MarkKind::DriveEnd:
                event.type = "deviceStopped";
                break;
            case DayPlan::MarkKind::IgnitionOff:
                event.type = "ignitionOff";
                break;
            case DayPlan::MarkKind::Alarm:
                event.type = "alarm";
                event.alarm = mark.alarm;
                break;
            case DayPlan::MarkKind::ConnectionUnknown:
            case DayPlan::MarkKind::ConnectionOffline:
            case DayPlan::MarkKind::ConnectionOnline:
                // A server raises status events only when set up to (off by default): the
                // status changes (statusAt) without an event.
                continue;
        }
        result.push_back(event);
    }
    return result;
}

// Gathers candidate times first and computes samples last, so an instant named by several sources
// yields one sample. Both steps must be above zero, or the stepping loops would never end.
std::vector<DeviceSample> DeviceTimeline::samples(std::int64_t fromMs, std::int64_t toMs,
                                                  std::int64_t movingStepMs,
                                                  std::int64_t parkedStepMs) const {
    std::vector<DeviceSample> result;
    const DeviceProfile& device = *m_profile;
    fromMs = std::max(fromMs, m_originMs);
    if (toMs < fromMs || device.availability == DeviceProfile::Availability::Never) {
        return result;
    }
    std::vector<std::int64_t> times;
    for (std::int64_t d = DayPlanner::dayIndexOf(device, fromMs);
         d <= DayPlanner::dayIndexOf(device, toMs); ++d) {
        const auto plan = day(d);
        const std::int64_t low = std::max(fromMs, plan->startMs);
        // The end instant belongs to the next day, so it is left out here and not counted twice.
        const std::int64_t high = std::min(toMs, plan->endMs - 1);
        if (low > high) {
            continue;
        }
        auto add = [&](std::int64_t t) {
            if (t >= low && t <= high) {
                times.push_back(t);
            }
        };
        // Times are multiples of the step, not offsets from fromMs, so overlapping requests share
        // the same instants: with a step of 5 minutes, a start at 12:02 gives 12:05 first. The
        // grid runs on through trips as well.
        for (std::int64_t t = ceilTo(low, parkedStepMs); t <= high; t += parkedStepMs) {
            times.push_back(t);
        }
        for (const auto& trip : plan->trips) {
            if (trip.ignitionOffMs < low || trip.ignitionOnMs > high) {
                continue;
            }
            add(trip.ignitionOnMs);
            for (const auto& leg : trip.legs) {
                add(leg.startMs);
            }
            add(trip.driveEndMs);
            add(trip.ignitionOffMs);
            // The ignition-off instant was added above, so the finer grid may stop short of it.
            for (std::int64_t t = ceilTo(std::max(low, trip.ignitionOnMs), movingStepMs);
                 t < trip.ignitionOffMs && t <= high; t += movingStepMs) {
                times.push_back(t);
            }
        }
        // Changes within trips are in the list already, and the device is silent when it turns
        // unknown or offline, so only these two kinds are left to add.
        for (const auto& mark : plan->marks) {
            if (mark.kind == DayPlan::MarkKind::Alarm ||
                mark.kind == DayPlan::MarkKind::ConnectionOnline) {
                add(mark.ms);
            }
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    result.reserve(times.size());
    // Going through the times in ascending order lets sampleAt finish one day before the next,
    // which suits a cache that keeps a single plan.
    for (std::int64_t t : times) {
        if (reportingAt(t)) {
            result.push_back(sampleAt(t));
        }
    }
    return result;
}
