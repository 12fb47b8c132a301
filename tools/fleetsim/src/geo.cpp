/*
 * Does the metre and degree arithmetic on a sphere: distance and bearing use the exact spherical
 * formulas, while offset and delta use a flat map that holds for short distances.
 */
#include "geo.h"

#include <cmath>
#include <numbers>

namespace {
double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}
double degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}
}  // namespace

double Geo::distance(double lat1, double lon1, double lat2, double lon2) {
    const double dLat = radians(lat2 - lat1);
    const double dLon = radians(lon2 - lon1);
    const double a =
        std::sin(dLat / 2) * std::sin(dLat / 2) +
        std::cos(radians(lat1)) * std::cos(radians(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // The haversine formula, which stays accurate for points close together.
    return 2 * kEarthRadius * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

double Geo::bearing(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = radians(lat1);
    const double phi2 = radians(lat2);
    const double dLon = radians(lon2 - lon1);
    const double y = std::sin(dLon) * std::cos(phi2);
    const double x =
        std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLon);
    // atan2 gives -180 to 180; adding 360 before the remainder turns -90 into 270.
    const double result = std::fmod(degrees(std::atan2(y, x)) + 360.0, 360.0);
    return result;
}

void Geo::offset(double lat, double lon, double north, double east, double& outLat,
                 double& outLon) {
    outLat = lat + degrees(north / kEarthRadius);
    // A degree of longitude shrinks with the cosine of the latitude, so the latitude must stay
    // clear of the poles.
    outLon = lon + degrees(east / (kEarthRadius * std::cos(radians(lat))));
}

void Geo::delta(double lat1, double lon1, double lat2, double lon2, double& north, double& east) {
    const double metresPerDegree = kEarthRadius * std::numbers::pi / 180.0;
    north = (lat2 - lat1) * metresPerDegree;
    // Uses the middle latitude, so swapping the points only flips the signs. At 60 degrees a
    // degree east is about 55598 m, half of the 111195 m north.
    east = (lon2 - lon1) * metresPerDegree * std::cos(radians((lat1 + lat2) / 2));
}
