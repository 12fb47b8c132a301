/*
 * Accepts points inside or on the ellipse that fills the box; an empty box accepts none.
 */
#include "ui/disc_mask.h"

bool DiscMask::contains(const QPointF& point) const {
    if (width_ <= 0 || height_ <= 0) return false;
    const qreal rx = width_ / 2, ry = height_ / 2;
    const qreal dx = (point.x() - rx) / rx, dy = (point.y() - ry) / ry;
    return dx * dx + dy * dy <= 1.0;
}
