#include "map/internal/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "map/internal/segment_distance.h"
#include "map/map_camera.h"
#include "map/web_mercator.h"

namespace {

double squaredDistance(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

}  // namespace

void ShapeGeometry::setPoints(const QList<QGeoCoordinate>& points, bool closed) {
    world_.clear();
    levels_.clear();
    closed_ = closed;
    world_.reserve(points.size());
    for (const auto& c : points) {
        QPointF w = MapCamera::toWorld(c);
        if (!world_.isEmpty()) w.rx() -= std::round(w.x() - world_.last().x());
        world_.append(w);
    }
}

int ShapeGeometry::levelFor(double zoom) {
    return std::clamp(int(std::ceil(zoom - 1e-9)), 0, int(MapCamera::kMaximumZoom));
}

ShapeGeometry::Level& ShapeGeometry::level(int z) {
    auto it = levels_.find(z);
    if (it == levels_.end()) {
        if (levels_.size() >= kCachedLevels) {
            auto oldest = levels_.begin();
            for (auto l = levels_.begin(); l != levels_.end(); ++l)
                if (l->used < oldest->used) oldest = l;
            levels_.erase(oldest);
        }
        Level made;
        if (!world_.isEmpty()) {
            const double size = WebMercator::worldSize(z);
            const QPointF origin = world_.first();
            QPolygonF pixels;
            pixels.reserve(world_.size());
            for (const QPointF& w : world_) pixels.append((w - origin) * size);
            made.points = simplify(pixels, kTolerance, closed_);
            made.bounds = made.points.boundingRect();
        }
        it = levels_.insert(z, std::move(made));
    }
    it->used = ++useCounter_;
    return *it;
}

const QPolygonF& ShapeGeometry::pointsAt(int z) {
    return level(z).points;
}

QRectF ShapeGeometry::boundsAt(int z) {
    return level(z).bounds;
}

QTransform ShapeGeometry::levelTransform(const MapCamera& camera, int z) const {
    QTransform t;
    if (world_.isEmpty()) return t;
    const double scale = camera.scale();
    // The copy of the shape's first point nearest to the centre, as MapCamera::worldToScreen
    // takes for single points.
    QPointF d = world_.first() - camera.centerWorld();
    d.rx() -= std::round(d.x());
    t.translate(camera.viewport().width() / 2.0, camera.viewport().height() / 2.0);
    t.rotate(camera.rotation());
    t.translate(d.x() * scale, d.y() * scale);
    const double k = scale / WebMercator::worldSize(z);
    t.scale(k, k);
    return t;
}

QPolygonF ShapeGeometry::simplify(const QPolygonF& points, double tolerance, bool closed) {
    // The radial pass drops points within a quarter of the tolerance of the last kept one (a
    // dropped point may end up twice that from a kept one, when the last point replaces the
    // last kept); Douglas-Peucker then keeps the rest within half of it.
    const double radial2 = tolerance * tolerance / 16.0;
    const double tol2 = tolerance * tolerance / 4.0;
    QPolygonF radial;
    radial.reserve(points.size());
    for (const QPointF& p : points)
        if (radial.isEmpty() || squaredDistance(p, radial.last()) > radial2) radial.append(p);
    if (!closed && !points.isEmpty() && radial.last() != points.last()) {
        if (radial.size() > 1)
            radial.last() = points.last();
        else
            radial.append(points.last());
    }
    if (closed && radial.size() > 1 && squaredDistance(radial.first(), radial.last()) <= radial2)
        radial.removeLast();
    const qsizetype n = radial.size();
    if (n <= 2) {
        // A ring smaller than the tolerance keeps its extremes, so that it still draws a dot.
        if (closed && n < 3 && points.size() >= 3) return points.mid(0, 3);
        return radial;
    }

    // Douglas-Peucker on the open line; a ring is the line from its first point back to it.
    QPolygonF line = radial;
    if (closed) line.append(radial.first());
    const qsizetype m = line.size();
    std::vector<char> keep(std::size_t(m), 0);
    keep[0] = keep[std::size_t(m - 1)] = 1;
    std::vector<std::pair<qsizetype, qsizetype>> stack{{0, m - 1}};
    while (!stack.empty()) {
        const auto [first, last] = stack.back();
        stack.pop_back();
        double worst = 0;
        qsizetype at = -1;
        for (qsizetype i = first + 1; i < last; ++i) {
            const double d = squaredSegmentDistance(line[i], line[first], line[last]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (at < 0 || worst <= tol2) continue;
        keep[std::size_t(at)] = 1;
        stack.push_back({first, at});
        stack.push_back({at, last});
    }
    QPolygonF out;
    for (qsizetype i = 0; i < m; ++i)
        if (keep[std::size_t(i)]) out.append(line[i]);
    if (closed) {
        out.removeLast();
        if (out.size() < 3) {
            // Keep the point furthest from the first, and one more between them.
            out = QPolygonF{radial.first(), radial[n / 3], radial[(2 * n) / 3]};
        }
    }
    return out;
}
