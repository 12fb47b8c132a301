#include "map/map_polyline.h"

#include <QPainter>

void MapPolyline::paint(QPainter* painter) {
    const QPolygonF pts = screenPath();
    if (pts.size() < 2) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(color_, strokeWidth_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->drawPolyline(pts);
}
