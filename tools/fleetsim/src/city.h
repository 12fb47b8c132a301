#pragma once

#include <string>
#include <vector>

// A city the simulated fleet works in.
struct City {
    std::string name;
    std::string state;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    // Radius in metres within which road vehicles keep their places.
    double radius = 0;
    bool coastal = false;
    std::vector<std::string> streets;
    std::vector<std::string> districts;
};
