#pragma once

#include <QGeoCoordinate>
#include <QList>

// Distances and directions on a sphere of the Earth's mean radius: what a geofence's radius in
// metres means, whatever the latitude.
class Geodesy {
public:
    // The mean Earth radius in metres (IUGG).
    static constexpr double kEarthRadius = 6371008.8;
    // Points of a drawn circle: round on screen at any zoom.
    static constexpr int kCirclePoints = 128;

    // The point `metres` away from `from` along the initial bearing `degrees` (clockwise from
    // north), by the spherical destination formula; longitudes come back within -180..180.
    static QGeoCoordinate destination(const QGeoCoordinate& from, double degrees, double metres);
    // The great-circle distance in metres (haversine).
    static double distance(const QGeoCoordinate& a, const QGeoCoordinate& b);
    // The initial bearing from `a` to `b`, 0..360 degrees clockwise from north.
    static double bearing(const QGeoCoordinate& a, const QGeoCoordinate& b);
    // The ring of a circle: `count` points at equal bearings from north, clockwise, not closed.
    // None for an invalid centre or a radius that is not finite and above zero.
    static QList<QGeoCoordinate> circle(const QGeoCoordinate& centre, double metres,
                                        int count = kCirclePoints);
};
