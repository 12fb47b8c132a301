/*
 * Rotates about a pivot and asks for an update only when a value changes.
 */
#include "map/internal/map_bearing_transform.h"

void MapBearingTransform::set(double degrees, QPointF pivot) {
    if (degrees == degrees_ && pivot == pivot_) return;
    degrees_ = degrees;
    pivot_ = pivot;
    update();
}

void MapBearingTransform::applyTo(QMatrix4x4* matrix) const {
    if (degrees_ == 0.0) return;
    // The calls apply to points in reverse order: pivot to origin, turn, then back.
    matrix->translate(float(pivot_.x()), float(pivot_.y()));
    matrix->rotate(float(degrees_), 0, 0, 1);
    matrix->translate(float(-pivot_.x()), float(-pivot_.y()));
}
