#include "modules/reports/controllers/route_line.h"

#include <cmath>

void RouteLine::setRoute(const QList<QGeoCoordinate>& route) {
    simplifier_ = PathSimplifier(route);
    byLevel_.clear();
    emit pathChanged();
}

void RouteLine::setZoom(double zoom) {
    const bool sameLevel = std::floor(zoom) == std::floor(zoom_);
    zoom_ = zoom;
    if (!sameLevel) emit pathChanged();
}

QList<QGeoCoordinate> RouteLine::path() const {
    // Thinned for the next level up, so zooming in within a level keeps the line faithful.
    const int level = std::clamp(int(std::floor(zoom_)) + 1, 0, 24);
    auto it = byLevel_.find(level);
    if (it == byLevel_.end()) it = byLevel_.emplace(level, simplifier_.simplified(level)).first;
    return it->second;
}
