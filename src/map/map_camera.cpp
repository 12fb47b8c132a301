/*
 * Maps between world units, where the whole map spans 0 to 1 on both axes, and screen pixels.
 * Going to the screen takes the offset from the centre, scales it, rotates it and adds half the
 * viewport; the way back undoes these steps in reverse. Zooming, panning and fitting are built on
 * the same steps, so a change to their order or to the sign of the rotation has to be made in all
 * of them.
 */
#include "map/map_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/web_mercator.h"

namespace {

// Screen y grows downwards, so a positive angle turns clockwise: (1, 0) turned by 90 degrees
// becomes (0, 1), which is below the origin.
QPointF rotate(QPointF p, double degrees) {
    if (degrees == 0.0) return p;
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return {p.x() * c - p.y() * s, p.x() * s + p.y() * c};
}

double wrapX(double x) {
    return x - std::floor(x);
}

}  // namespace

QPointF MapCamera::toWorld(const QGeoCoordinate& c) {
    return WebMercator::project(c.latitude(), c.longitude());
}

QGeoCoordinate MapCamera::toCoordinate(QPointF world) {
    double lat = 0, lon = 0;
    WebMercator::unproject(world, &lat, &lon);
    return QGeoCoordinate(lat, lon);
}

QGeoCoordinate MapCamera::center() const {
    return toCoordinate(center_);
}

double MapCamera::scale() const {
    return WebMercator::worldSize(zoom_);
}

void MapCamera::setCenterWorld(QPointF world) {
    center_ = QPointF(wrapX(world.x()), std::clamp(world.y(), 0.0, 1.0));
}

void MapCamera::setCenter(const QGeoCoordinate& c) {
    setCenterWorld(toWorld(c));
}

void MapCamera::setZoom(double zoom, double minimum, double maximum) {
    zoom_ = std::clamp(zoom, minimum, maximum);
}

QPointF MapCamera::worldToScreen(QPointF world) const {
    // Take the copy of the world nearest to the centre, so that points across the
    // antimeridian land on the side the viewer is looking at.
    double dx = world.x() - center_.x();
    // With the centre at 0.95 and a point at 0.05, -0.9 becomes 0.1: just to the right instead of
    // almost a world to the left.
    dx -= std::round(dx);
    const QPointF d(dx * scale(), (world.y() - center_.y()) * scale());
    return rotate(d, rotation_) + QPointF(viewport_.width() / 2.0, viewport_.height() / 2.0);
}

// The x of the result is not wrapped and can lie outside 0 to 1, which keeps differences between
// two screen points continuous across the antimeridian.
QPointF MapCamera::screenToWorld(QPointF screen) const {
    const QPointF d =
        rotate(screen - QPointF(viewport_.width() / 2.0, viewport_.height() / 2.0), -rotation_);
    return center_ + d / scale();
}

QPointF MapCamera::coordinateToScreen(const QGeoCoordinate& c) const {
    return worldToScreen(toWorld(c));
}

QGeoCoordinate MapCamera::screenToCoordinate(QPointF screen) const {
    QPointF w = screenToWorld(screen);
    w.setX(wrapX(w.x()));
    return toCoordinate(w);
}

// The centre moves by however far the world point under the anchor slipped when the zoom changed.
// The anchor can still drift near the top or bottom edge, where the centre is clamped.
void MapCamera::zoomAround(QPointF anchor, double newZoom, double minimum, double maximum) {
    const QPointF before = screenToWorld(anchor);
    setZoom(newZoom, minimum, maximum);
    const QPointF after = screenToWorld(anchor);
    setCenterWorld(center_ + (before - after));
}

void MapCamera::panBy(QPointF screenDelta) {
    // The centre moves against the drag: 100 pixels to the right at a scale of 1000 and no
    // rotation take 0.1 off x.
    setCenterWorld(center_ - rotate(screenDelta, -rotation_) / scale());
}

MapCamera::Fit MapCamera::fit(const GeoBounds& bounds, const QMarginsF& insets,
                              std::optional<double> maxZoom, double minimum, double maximum) const {
    if (bounds.isEmpty()) return {center_, zoom_};
    const QPointF nw = WebMercator::project(bounds.north(), bounds.west());
    const QPointF se = WebMercator::project(bounds.south(), bounds.east());
    const double dx = std::abs(se.x() - nw.x());
    const double dy = std::abs(se.y() - nw.y());
    const QPointF mid((nw.x() + se.x()) / 2.0, (nw.y() + se.y()) / 2.0);
    // At least one pixel remains when the insets exceed the viewport, which keeps the logarithms
    // below finite.
    const double availW = std::max(1.0, viewport_.width() - insets.left() - insets.right());
    const double availH = std::max(1.0, viewport_.height() - insets.top() - insets.bottom());
    double zoom = maxZoom.value_or(maximum);
    if (dx > 0.0 || dy > 0.0) {
        // A box 0.25 wide in a space of four tile sizes gives log2(16) = 4. The smaller zoom of
        // the two axes wins so that both fit, and an axis without extent sets no limit of its own.
        const double zx = dx > 0.0 ? std::log2(availW / (dx * WebMercator::kTileSize)) : maximum;
        const double zy = dy > 0.0 ? std::log2(availH / (dy * WebMercator::kTileSize)) : maximum;
        zoom = std::min(zx, zy);
        if (maxZoom) zoom = std::min(zoom, *maxZoom);
    }
    zoom = std::clamp(zoom, minimum, maximum);
    // The box's middle goes to the middle of the free part: the camera's centre moves by the
    // difference, turned with the map and scaled to world units at the new zoom.
    const QPointF shift((insets.left() - insets.right()) / 2.0,
                        (insets.top() - insets.bottom()) / 2.0);
    return {mid - rotate(shift, -rotation_) / WebMercator::worldSize(zoom), zoom};
}

// All four corners count because under rotation any of them can be the extreme one. The x values
// are not wrapped, so the box may reach below 0 or above 1.
void MapCamera::visibleWorldBox(double* x0, double* y0, double* x1, double* y1) const {
    const QPointF corners[4] = {screenToWorld({0, 0}), screenToWorld({viewport_.width(), 0}),
                                screenToWorld({0, viewport_.height()}),
                                screenToWorld({viewport_.width(), viewport_.height()})};
    *x0 = *x1 = corners[0].x();
    *y0 = *y1 = corners[0].y();
    for (const auto& c : corners) {
        *x0 = std::min(*x0, c.x());
        *x1 = std::max(*x1, c.x());
        *y0 = std::min(*y0, c.y());
        *y1 = std::max(*y1, c.y());
    }
}
