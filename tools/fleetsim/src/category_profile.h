#pragma once

#include <string>
#include <vector>

// How devices of one category move and what their trackers report.
struct CategoryProfile {
    std::string value;
    // First word of the names of devices of this category ("Camión 07").
    std::string namePrefix;
    double cruiseKnots = 20;
    // Speed limit written in the device attributes; 0 for none.
    double speedLimitKnots = 0;
    // Vehicle trackers report ignition, power and engine hours; phone-like trackers
    // report a battery level and charging instead.
    bool vehicleTracker = true;
    bool engineCommands = true;
    // Scale of the area that the device roams, relative to its city's radius.
    double rangeFactor = 1.0;
    // Minutes parked between trips.
    int minParkMinutes = 5;
    int maxParkMinutes = 40;
    double altitudeOffset = 0;
    std::string protocol;
    std::vector<std::string> models;
};
