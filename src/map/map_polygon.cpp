#include "map/map_polygon.h"

#include <cmath>

QPointF MapPolygon::centroid(const QPolygonF& p) {
    if (p.isEmpty()) return {};
    double a = 0, cx = 0, cy = 0;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        const double cross = u.x() * v.y() - v.x() * u.y();
        a += cross;
        cx += (u.x() + v.x()) * cross;
        cy += (u.y() + v.y()) * cross;
    }
    if (std::abs(a) < 1e-12) {
        QPointF mean;
        for (const auto& q : p) mean += q;
        return mean / double(p.size());
    }
    return {cx / (3.0 * a), cy / (3.0 * a)};
}

MapShapeItem::Style MapPolygon::style() const {
    Style s;
    s.closed = true;
    s.fill = fill_;
    s.stroke = border_;
    s.strokeWidth = borderWidth_;
    s.label = label_;
    s.labelColor = labelColor_;
    s.labelFont = labelFont_;
    return s;
}
