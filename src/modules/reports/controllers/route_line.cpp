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

QVariantList RouteLine::path() const {
    // Thinned for the next level up, so zooming in within a level keeps the line faithful.
    const int level = std::clamp(int(std::floor(zoom_)) + 1, 0, 24);
    auto it = byLevel_.find(level);
    if (it == byLevel_.end()) {
        QVariantList list;
        for (const auto& c : simplifier_.simplified(level)) list.append(QVariant::fromValue(c));
        it = byLevel_.emplace(level, std::move(list)).first;
    }
    return it->second;
}
