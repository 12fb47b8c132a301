#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QQuickTransform>

// The map's bearing as a turn of an item about a point of it (applied after the item's own
// rotation and scale).
class MapBearingTransform : public QQuickTransform {
public:
    using QQuickTransform::QQuickTransform;
    void set(double degrees, QPointF pivot);
    void applyTo(QMatrix4x4* matrix) const override;

private:
    double degrees_ = 0;
    QPointF pivot_;
};
