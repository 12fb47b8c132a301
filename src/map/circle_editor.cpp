#include "map/circle_editor.h"

#include <algorithm>
#include <cmath>

#include "map/geodesy.h"

void CircleEditor::setCircle(const QGeoCoordinate& centre, double radius) {
    if (!centre.isValid() || !std::isfinite(radius) || !(radius > 0)) return;
    update(centre, radius, handleBearing_);
}

void CircleEditor::clear() {
    if (!hasCircle()) return;
    centre_ = QGeoCoordinate();
    radius_ = 0;
    ring_.clear();
    emit circleChanged();
}

void CircleEditor::moveCentre(const QGeoCoordinate& to) {
    if (!hasCircle() || !to.isValid()) return;
    update(to, radius_, handleBearing_);
}

void CircleEditor::dragRadiusTo(const QGeoCoordinate& edge) {
    if (!hasCircle() || !edge.isValid()) return;
    const double metres = Geodesy::distance(centre_, edge);
    // On the centre itself the bearing means nothing: the handle keeps its side.
    const double bearing = metres > 0 ? Geodesy::bearing(centre_, edge) : handleBearing_;
    // Whole metres: a dragged radius is no more precise than that, and the saved text stays
    // short.
    update(centre_, std::max(kMinRadius, std::round(metres)), bearing);
}

QGeoCoordinate CircleEditor::radiusHandle() const {
    return hasCircle() ? Geodesy::destination(centre_, handleBearing_, radius_) : QGeoCoordinate();
}

void CircleEditor::update(const QGeoCoordinate& centre, double radius, double handleBearing) {
    if (centre == centre_ && radius == radius_ && handleBearing == handleBearing_) return;
    centre_ = centre;
    radius_ = radius;
    handleBearing_ = handleBearing;
    ring_ = Geodesy::circle(centre_, radius_);
    emit circleChanged();
}
