/*
 * Converts between degrees and the unit-square world, and gives that world's width in pixels at a
 * zoom.
 */
#include "map/web_mercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QPointF WebMercator::project(double latitude, double longitude) {
    // At a pole the sine reaches 1 or -1 and the logarithm below has no finite value; clamping
    // keeps y between about 0 and 1.
    const double lat = std::clamp(latitude, -kMaxLatitude, kMaxLatitude);
    const double x = (longitude + 180.0) / 360.0;
    const double s = std::sin(lat * std::numbers::pi / 180.0);
    const double y = 0.5 - std::log((1.0 + s) / (1.0 - s)) / (4.0 * std::numbers::pi);
    return {x, y};
}

void WebMercator::unproject(const QPointF& world, double* latitude, double* longitude) {
    *longitude = world.x() * 360.0 - 180.0;
    const double n = std::numbers::pi * (1.0 - 2.0 * world.y());
    *latitude = std::atan(std::sinh(n)) * 180.0 / std::numbers::pi;
}

double WebMercator::worldSize(double zoom) {
    return kTileSize * std::exp2(zoom);
}
