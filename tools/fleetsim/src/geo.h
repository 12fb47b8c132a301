#pragma once

// Small spherical-earth helpers; distances in metres, angles in degrees.
class Geo {
public:
    static constexpr double kEarthRadius = 6371008.8;
    static constexpr double kMetresPerKnotSecond = 1852.0 / 3600.0;
    static constexpr double kKmhPerKnot = 1.852;

    static double distance(double lat1, double lon1, double lat2, double lon2);
    // Initial bearing from the first point to the second, 0 to 360, clockwise from north.
    static double bearing(double lat1, double lon1, double lat2, double lon2);
    // The point reached by moving the given metres north and east (flat approximation).
    static void offset(double lat, double lon, double north, double east, double& outLat,
                       double& outLon);
};
