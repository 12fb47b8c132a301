#pragma once

#include <QPointF>

// Spherical Web Mercator (EPSG:3857) in normalised world units: the whole world is the unit
// square, x grows east from longitude -180, y grows south from the northern edge at latitude
// +85.0511. At zoom z the world is 256 * 2^z pixels wide.
class WebMercator {
public:
    static constexpr double kMaxLatitude = 85.051128779806592;
    static constexpr double kTileSize = 256.0;

    static QPointF project(double latitude, double longitude);
    // Returns (latitude, longitude) as (y, x) of the point: x is longitude, y is latitude.
    static void unproject(const QPointF& world, double* latitude, double* longitude);

    // Pixels across the whole world at a (fractional) zoom.
    static double worldSize(double zoom);
    // Number of tiles across the world at an integer zoom.
    static int tileCount(int zoom) { return 1 << zoom; }
};
