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
    // Metres north and east from the first point to the second on a local flat map; good to
    // well under a percent over the tens of kilometres a city trip spans.
    static void delta(double lat1, double lon1, double lat2, double lon2, double& north,
                      double& east);
    // The point reached by moving the given metres north and east (flat approximation).
    static void offset(double lat, double lon, double north, double east, double& outLat,
                       double& outLon);
};
