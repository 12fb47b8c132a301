#include "map/map_polygon.h"

#include <QPainter>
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

void MapPolygon::paint(QPainter* painter) {
    const QPolygonF pts = screenPath();
    if (pts.size() < 3) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(borderWidth_ > 0
                        ? QPen(border_, borderWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                        : QPen(Qt::NoPen));
    painter->setBrush(fill_);
    painter->drawPolygon(pts);
    if (label_.isEmpty()) return;
    painter->setFont(labelFont_);
    painter->setPen(labelColor_);
    const QPointF c = centroid(pts);
    const QRectF box(c.x() - 200, c.y() - 50, 400, 100);
    painter->drawText(box, Qt::AlignCenter, label_);
}
