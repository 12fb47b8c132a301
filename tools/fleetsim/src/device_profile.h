#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tracker_family.h"

// The fixed make-up of one simulated device, drawn once from the seed.
struct DeviceProfile {
    // How the device reports over the simulated period.
    enum class Availability {
        // Reports whenever its daily plan has it connected.
        Normal,
        // Went offline at cutMs and has not come back.
        OfflineSince,
        // Fell silent at cutMs without disconnecting; its state is unknown since.
        UnknownSince,
        // Never sent a position.
        Never,
    };

    int id = 0;
    int ownerId = 0;
    std::string name;
    std::string uniqueId;
    // Empty when the device has no category.
    std::string category;
    // The category whose movement profile is used (never empty).
    std::string movement;
    std::string model;
    std::string phone;
    std::string protocol;
    int city = 0;
    double homeLatitude = 0;
    double homeLongitude = 0;
    // Places the device drives between; index 0 is home.
    std::vector<std::pair<double, double>> places;
    double cruiseKnots = 0;
    double speedLimitKnots = 0;
    double rangeMetres = 0;
    int minParkMinutes = 0;
    int maxParkMinutes = 0;
    double altitude = 0;
    TrackerFamily tracker = TrackerFamily::VehicleIo;
    // Reports ignition and engine hours (the vehicle families).
    bool vehicleTracker = true;
    bool engineCommands = true;
    bool initiallyBlocked = false;
    bool hasAddress = true;
    // Start of the device's working day, milliseconds after midnight UTC.
    std::int64_t dayPhaseMs = 0;
    double odometerBase = 0;
    std::int64_t hoursBase = 0;
    Availability availability = Availability::Normal;
    std::int64_t cutMs = 0;
};
