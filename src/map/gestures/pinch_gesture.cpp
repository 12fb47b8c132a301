/*
 * Turns successive two-finger events into camera steps. Each event is compared with the distance,
 * angle and midpoint stored by the one before, and pan, zoom and rotation are gathered on one copy
 * of the camera that is set once.
 */
#include "map/gestures/pinch_gesture.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "map/gestures/map_gesture_target.h"
#include "map/gestures/rotation_gesture.h"

bool PinchGesture::touch(QEvent::Type type, const QList<QPointF>& fingers) {
    if (!isEnabled()) return false;
    if (fingers.size() < 2) {
        pinching_ = false;
        return false;
    }
    const QPointF a = fingers.at(0);
    const QPointF b = fingers.at(1);
    const QPointF mid = (a + b) / 2.0;
    // At least one pixel, so that fingers on the same spot cause no division by zero or log2 of
    // zero.
    const double distance = std::max(1.0, QLineF(a, b).length());
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
    // The first event has nothing to compare with, so it only stores its values.
    if (!pinching_ || type == QEvent::TouchBegin) {
        target_.stopMotion();
        pinching_ = true;
    } else {
        const MapCamera& camera = target_.camera();
        MapCamera next = camera;
        next.panBy(mid - mid_);
        // Fingers going from 100 to 200 pixels apart add log2(2) = 1 level.
        next.zoomAround(mid, camera.zoom() + std::log2(distance / distance_), target_.minimumZoom(),
                        target_.maximumZoom());
        rotation_.turn(next, mid, angle - angle_);
        target_.setCamera(next);
    }
    distance_ = distance;
    angle_ = angle;
    mid_ = mid;
    if (type == QEvent::TouchEnd || type == QEvent::TouchCancel) pinching_ = false;
    return true;
}
