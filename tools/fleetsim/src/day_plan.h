#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One working day of one device: its trips between places, the alarms it raises and an
// optional loss of connection. Every day starts and ends parked at home, so days can be
// planned independently of each other.
struct DayPlan {
    struct Leg {
        double fromLatitude = 0;
        double fromLongitude = 0;
        double toLatitude = 0;
        double toLongitude = 0;
        double length = 0;
        double speedKnots = 0;
        double course = 0;
        std::int64_t startMs = 0;
        std::int64_t endMs = 0;
    };

    struct Trip {
        std::int64_t ignitionOnMs = 0;
        std::int64_t driveStartMs = 0;
        std::int64_t driveEndMs = 0;
        std::int64_t ignitionOffMs = 0;
        int fromPlace = 0;
        int toPlace = 0;
        double distance = 0;
        std::vector<Leg> legs;
    };

    enum class MarkKind {
        IgnitionOn,
        DriveStart,
        LegStart,
        DriveEnd,
        IgnitionOff,
        Alarm,
        ConnectionUnknown,
        ConnectionOffline,
        ConnectionOnline,
    };

    // A moment at which the device's state changes.
    struct Mark {
        std::int64_t ms = 0;
        MarkKind kind = MarkKind::IgnitionOn;
        int trip = -1;
        int leg = -1;
        // The alarm kind of an Alarm mark.
        const char* alarm = "";
    };

    // The device stops answering at unknownMs, is disconnected at offlineMs and comes
    // back at onlineMs.
    struct Outage {
        std::int64_t unknownMs = 0;
        std::int64_t offlineMs = 0;
        std::int64_t onlineMs = 0;
    };

    std::int64_t index = 0;
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::vector<Trip> trips;
    std::vector<Mark> marks;
    std::optional<Outage> outage;
    double distance = 0;
    std::int64_t engineMs = 0;
};
