#pragma once

#include <QEvent>
#include <QList>
#include <QPointF>

#include "map/gestures/map_gesture.h"

class MapGestureTarget;
class RotationGesture;

// Pinch: two fingers move the map with their midpoint and zoom it about the midpoint by the
// change of their distance (twice as far apart, one level in); the rotation gesture, while on,
// turns it with them. The first two-finger event stops a running animation or fling. One
// finger is no pinch: the synthesized mouse events drag.
class PinchGesture : public MapGesture {
public:
    PinchGesture(MapGestureTarget& target, const RotationGesture& rotation)
        : target_(target), rotation_(rotation) {}

    // A touch event of `type` (TouchBegin ... TouchCancel) with its fingers where they are now,
    // in view pixels. Returns whether it took the event: two fingers or more while on.
    bool touch(QEvent::Type type, const QList<QPointF>& fingers);
    // Between the first two-finger event and the fingers' release.
    bool isPinching() const { return pinching_; }

private:
    MapGestureTarget& target_;
    const RotationGesture& rotation_;
    bool pinching_ = false;
    double distance_ = 0;
    double angle_ = 0;
    QPointF mid_;
};
