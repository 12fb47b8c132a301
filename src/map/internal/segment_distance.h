#pragma once

#include <QPointF>
#include <algorithm>

// Squared distance of p from the segment ab (from a when the segment has no length).
inline double squaredSegmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    const double t = len2 > 0.0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
    const QPointF d = p - (a + t * ab);
    return d.x() * d.x() + d.y() * d.y();
}
