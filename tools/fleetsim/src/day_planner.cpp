/*
 * Draws a device's day from random numbers keyed by the seed, the device id and the day index. A
 * chain of trips leaves place 0 and ends there again; each trip is cut into legs, and each leg's
 * speed and length give its times. The detailed form then flattens the trips, a possible alarm and
 * the outage into one list of marks sorted by time. The short form makes the same draws for the
 * trips, so its distance and engine time match the detailed plan.
 */
#include "day_planner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geo.h"
#include "random.h"

namespace {
constexpr std::int64_t kMinute = 60LL * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
// Trips a day at most, so that a day always fits its plan.
constexpr int kMaxTrips = 60;

// Rounds towards negative infinity, where plain division rounds towards zero: -1 / 10 gives 0, but
// floorDiv(-1, 10) gives -1. Without this, the times just before day 0 would be counted as day 0
// too.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Waypoints from one place to another along a street-like zig-zag: alternating legs
// mostly north-south or east-west, ending exactly at the destination. Aircraft and
// ships go straight.
void route(Random& random, const DeviceProfile& device, std::pair<double, double> from,
           std::pair<double, double> to, std::vector<std::pair<double, double>>& points) {
    points.clear();
    points.push_back(from);
    const bool straight = device.movement == "plane" || device.movement == "helicopter" ||
                          device.movement == "ship" || device.movement == "boat";
    if (!straight) {
        const int steps = static_cast<int>(random.range(2, 6));
        bool northFirst = random.chance(0.5);
        auto current = from;
        for (int step = 0; step < steps - 1; ++step) {
            double remainingNorth = 0;
            double remainingEast = 0;
            // Measured afresh from the current point, so the sideways drift of earlier legs is
            // made up for by later ones.
            Geo::delta(current.first, current.second, to.first, to.second, remainingNorth,
                       remainingEast);
            const double fraction = random.uniform(0.35, 0.8);
            const double drift = random.uniform(-0.08, 0.08);
            double north = 0;
            double east = 0;
            if (northFirst) {
                // With 1000 m left to the north, a fraction of 0.5 and a drift of 0.05 give a leg
                // of 500 m north and 50 m east.
                north = remainingNorth * fraction;
                east = remainingNorth * drift;
            } else {
                east = remainingEast * fraction;
                north = remainingEast * drift;
            }
            std::pair<double, double> next;
            Geo::offset(current.first, current.second, north, east, next.first, next.second);
            // Steps of 30 m or less are dropped, but the axis still flips below, so a route with
            // nothing left to the north can go on to the east.
            if (std::hypot(north, east) > 30) {
                points.push_back(next);
                current = next;
            }
            northFirst = !northFirst;
        }
    }
    points.push_back(to);
}
}  // namespace

// The day turns at the device's phase, not at midnight UTC: with a phase of 5 hours, 03:00 on day
// 10 still belongs to day 9.
std::int64_t DayPlanner::dayIndexOf(const DeviceProfile& device, std::int64_t ms) {
    return floorDiv(ms - device.dayPhaseMs, kDayMs);
}

std::int64_t DayPlanner::dayStart(const DeviceProfile& device, std::int64_t dayIndex) {
    return dayIndex * kDayMs + device.dayPhaseMs;
}

DayPlan DayPlanner::plan(const DeviceProfile& device, std::uint64_t seed, std::int64_t dayIndex,
                         bool detailed) {
    // The second key differs from the one in outage(), which keeps the two streams apart. Adding,
    // removing or reordering draws below changes every later value of the day.
    Random random({seed, 0x9A7ULL, static_cast<std::uint64_t>(device.id),
                   static_cast<std::uint64_t>(dayIndex)});
    DayPlan day;
    day.index = dayIndex;
    day.startMs = dayStart(device, dayIndex);
    day.endMs = day.startMs + kDayMs;

    const std::int64_t windowEnd = day.startMs + random.range(13 * kHour, 17 * kHour);
    std::int64_t t = day.startMs + random.range(20 * kMinute, 2 * kHour);
    int current = 0;
    const int placeCount = static_cast<int>(device.places.size());

    for (int tripIndex = 0;; ++tripIndex) {
        const bool last = t > windowEnd || tripIndex >= kMaxTrips;
        int destination = 0;
        // Draws start at 1, so place 0 is reached only by the final trip, which keeps the preset
        // destination 0. The upper bound has to be exclusive, because placeCount itself is no
        // valid index.
        if (!last || current == 0) {
            do {
                destination = static_cast<int>(random.range(1, placeCount));
            } while (destination == current && placeCount > 2);
        }
        DayPlan::Trip trip;
        trip.fromPlace = current;
        trip.toPlace = destination;
        trip.ignitionOnMs = t;
        trip.driveStartMs = t + (device.vehicleTracker ? random.range(30 * 1000, 3 * kMinute) : 0);

        thread_local std::vector<std::pair<double, double>> points;
        route(random, device, device.places[static_cast<std::size_t>(current)],
              device.places[static_cast<std::size_t>(destination)], points);
        const bool fastTrip = device.speedLimitKnots > 0 && random.chance(0.35);
        // The bound is the number of legs, one less than the number of points. The draw is made
        // for slow trips as well.
        const int fastLeg = static_cast<int>(random.range(0, static_cast<int>(points.size()) - 1));
        if (detailed) {
            trip.legs.reserve(points.size());
        }
        std::int64_t legStart = trip.driveStartMs;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            DayPlan::Leg leg;
            leg.fromLatitude = points[i].first;
            leg.fromLongitude = points[i].second;
            leg.toLatitude = points[i + 1].first;
            leg.toLongitude = points[i + 1].second;
            double north = 0;
            double east = 0;
            Geo::delta(leg.fromLatitude, leg.fromLongitude, leg.toLatitude, leg.toLongitude, north,
                       east);
            leg.length = std::hypot(north, east);
            // Taking east before north gives a compass course, clockwise from north. Due west
            // comes out of atan2 as -90 and becomes 270.
            leg.course =
                std::fmod(std::atan2(east, north) * 180.0 / std::numbers::pi + 360.0, 360.0);
            if (fastTrip && static_cast<int>(i) == fastLeg) {
                leg.speedKnots = device.speedLimitKnots * random.uniform(1.08, 1.3);
            } else {
                leg.speedKnots = device.cruiseKnots * random.uniform(0.6, 1.3);
                // Only the chosen leg of a fast trip may break the limit: at a limit of 50 the
                // others stay at or below 48.5, while the fast one gets 54 to 65.
                if (device.speedLimitKnots > 0) {
                    leg.speedKnots = std::min(leg.speedKnots, device.speedLimitKnots * 0.97);
                }
            }
            const double seconds = leg.length / (leg.speedKnots * Geo::kMetresPerKnotSecond);
            leg.startMs = legStart;
            // At least one second, even for a leg of no length, because DeviceTimeline::sampleAt
            // divides by the leg's duration. The speed is a divisor here, so cruiseKnots must be
            // above zero.
            leg.endMs =
                legStart + std::max<std::int64_t>(
                               1000, static_cast<std::int64_t>(std::llround(seconds * 1000)));
            legStart = leg.endMs;
            trip.distance += leg.length;
            if (detailed) {
                trip.legs.push_back(leg);
            }
        }
        trip.driveEndMs = legStart;
        trip.ignitionOffMs =
            trip.driveEndMs + (device.vehicleTracker ? random.range(15 * 1000, 90 * 1000) : 0);
        day.distance += trip.distance;
        if (device.vehicleTracker) {
            day.engineMs += trip.ignitionOffMs - trip.ignitionOnMs;
        }
        current = destination;
        t = trip.ignitionOffMs +
            random.range(device.minParkMinutes * kMinute, device.maxParkMinutes * kMinute + 1);
        // The trip is moved from here, so everything read from it has to come before this point.
        if (detailed) {
            day.trips.push_back(std::move(trip));
        }
        if (last && current == 0) {
            break;
        }
    }

    // Draws made only for the detailed plan must stay below this return, or the totals of the two
    // forms would drift apart.
    if (!detailed) {
        return day;
    }
    // The 4 leaves room for the alarm and the three connection marks.
    day.marks.reserve(day.trips.size() * 10 + 4);
    for (int i = 0; i < static_cast<int>(day.trips.size()); ++i) {
        const auto& trip = day.trips[static_cast<std::size_t>(i)];
        if (device.vehicleTracker) {
            day.marks.push_back({trip.ignitionOnMs, DayPlan::MarkKind::IgnitionOn, i, -1, ""});
        }
        // This mark stands for leg 0 as well, so the leg marks below begin at 1.
        day.marks.push_back({trip.driveStartMs, DayPlan::MarkKind::DriveStart, i, 0, ""});
        for (int l = 1; l < static_cast<int>(trip.legs.size()); ++l) {
            day.marks.push_back({trip.legs[static_cast<std::size_t>(l)].startMs,
                                 DayPlan::MarkKind::LegStart, i, l, ""});
        }
        day.marks.push_back({trip.driveEndMs, DayPlan::MarkKind::DriveEnd, i, -1, ""});
        if (device.vehicleTracker) {
            day.marks.push_back({trip.ignitionOffMs, DayPlan::MarkKind::IgnitionOff, i, -1, ""});
        }
    }

    if (random.chance(0.3)) {
        static const std::vector<const char*> vehicleAlarms = {"sos", "sos", "powerCut",
                                                               "vibration", "tow"};
        static const std::vector<const char*> phoneAlarms = {"sos", "lowBattery", "fallDown"};
        const char* kind = random.pick(device.vehicleTracker ? vehicleAlarms : phoneAlarms);
        const std::int64_t at = random.range(day.startMs + kHour, windowEnd);
        day.marks.push_back({at, DayPlan::MarkKind::Alarm, -1, -1, kind});
    }

    day.outage = outage(device, seed, dayIndex);
    if (day.outage) {
        day.marks.push_back(
            {day.outage->unknownMs, DayPlan::MarkKind::ConnectionUnknown, -1, -1, ""});
        day.marks.push_back(
            {day.outage->offlineMs, DayPlan::MarkKind::ConnectionOffline, -1, -1, ""});
        day.marks.push_back(
            {day.outage->onlineMs, DayPlan::MarkKind::ConnectionOnline, -1, -1, ""});
    }

    std::sort(day.marks.begin(), day.marks.end(),
              [](const DayPlan::Mark& a, const DayPlan::Mark& b) {
                  // Marks at the same instant follow the order of their kinds, as std::sort alone
                  // would not keep them in a fixed order.
                  return a.ms != b.ms ? a.ms < b.ms : a.kind < b.kind;
              });
    return day;
}

std::optional<DayPlan::Outage> DayPlanner::outage(const DeviceProfile& device, std::uint64_t seed,
                                                  std::int64_t dayIndex) {
    if (device.availability != DeviceProfile::Availability::Normal) {
        return std::nullopt;
    }
    // A stream of its own, so that connection questions never need the whole plan.
    Random random({seed, 0x0C7A6EULL, static_cast<std::uint64_t>(device.id),
                   static_cast<std::uint64_t>(dayIndex)});
    if (!random.chance(0.15)) {
        return std::nullopt;
    }
    const std::int64_t start = dayStart(device, dayIndex);
    DayPlan::Outage result;
    // The latest possible end is 20 h + 10 min + 60 min = 21 h 10 min after the day's start. An
    // outage thus never crosses into the next day, and looking at a single day is enough.
    result.unknownMs = random.range(start + kHour, start + 20 * kHour);
    result.offlineMs = result.unknownMs + random.range(3 * kMinute, 10 * kMinute);
    result.onlineMs = result.offlineMs + random.range(10 * kMinute, 60 * kMinute);
    return result;
}
