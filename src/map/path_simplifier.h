#pragma once

#include <QGeoCoordinate>
#include <QList>
#include <QPointF>
#include <vector>

// Thins a long path for drawing at one zoom: points closer than `tolerancePx` pixels to the
// line through their neighbours are left out (Douglas-Peucker in Web Mercator pixels at the
// zoom), so a day of one-second fixes draws as a few thousand points. The first and last points
// always stay. Build once per route; simplified() is cheap to call per zoom level.
class PathSimplifier {
public:
    PathSimplifier() = default;
    explicit PathSimplifier(const QList<QGeoCoordinate>& path);

    int size() const { return int(points_.size()); }
    // The points kept at this zoom, in path order.
    QList<QGeoCoordinate> simplified(double zoom, double tolerancePx = 0.5) const;

private:
    std::vector<QGeoCoordinate> coordinates_;
    std::vector<QPointF> points_;  // normalised world units
};
