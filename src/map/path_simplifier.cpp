/*
 * Projects a path once, then thins it for whichever zoom is asked for. The constructor fills two
 * parallel vectors, so an index chosen on the projected points also picks the original coordinate.
 * simplified() only reads them, and returns input coordinates, not reprojected ones.
 */
#include "map/path_simplifier.h"

#include <cmath>

#include "map/internal/segment_distance.h"
#include "map/web_mercator.h"

PathSimplifier::PathSimplifier(const QList<QGeoCoordinate>& path) {
    coordinates_.reserve(std::size_t(path.size()));
    points_.reserve(std::size_t(path.size()));
    for (const auto& c : path) {
        // Skipped for both vectors, which keeps their indices matched.
        if (!c.isValid()) continue;
        coordinates_.push_back(c);
        points_.push_back(WebMercator::project(c.latitude(), c.longitude()));
    }
}

QList<QGeoCoordinate> PathSimplifier::simplified(double zoom, double tolerancePx) const {
    QList<QGeoCoordinate> out;
    const std::size_t n = points_.size();
    if (n <= 2) {
        for (const auto& c : coordinates_) out.append(c);
        return out;
    }
    // The tolerance in world units at this zoom.
    const double tolerance = tolerancePx / WebMercator::worldSize(zoom);
    const double squared = tolerance * tolerance;

    // Neighbours closer than the tolerance go first (a cheap pass over dense fixes), then
    // Douglas-Peucker on what is left, with an explicit stack.
    std::vector<std::size_t> coarse;
    coarse.reserve(n);
    coarse.push_back(0);
    // Measures from the last point kept, not the previous one, so small steps add up: with
    // tolerance 1 and points at 0, 0.6, 1.2 and 5, only 0.6 goes.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const QPointF d = points_[i] - points_[coarse.back()];
        if (d.x() * d.x() + d.y() * d.y() > squared) coarse.push_back(i);
    }
    coarse.push_back(n - 1);

    std::vector<char> keep(coarse.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, coarse.size() - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        double worst = 0;
        std::size_t index = 0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = squaredSegmentDistance(points_[coarse[i]], points_[coarse[first]],
                                                    points_[coarse[last]]);
            if (d > worst) {
                worst = d;
                index = i;
            }
        }
        // Here index lies strictly between first and last, so both halves are shorter and the loop
        // ends.
        if (worst > squared) {
            keep[index] = 1;
            stack.emplace_back(first, index);
            stack.emplace_back(index, last);
        }
    }
    // Scanning the flags restores path order, whatever order the stack split in.
    for (std::size_t i = 0; i < coarse.size(); ++i)
        if (keep[i]) out.append(coordinates_[coarse[i]]);
    return out;
}
