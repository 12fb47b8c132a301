/*
 * Rotates the camera, then shifts its centre by however far the world point under the pivot moved,
 * which puts that point back.
 */
#include "map/gestures/rotation_gesture.h"

#include "map/map_camera.h"

bool RotationGesture::turn(MapCamera& next, QPointF pivot, double degrees) const {
    if (!isEnabled()) return false;
    const QPointF anchorWorld = next.screenToWorld(pivot);
    next.setRotation(next.rotation() + degrees);
    const QPointF after = next.screenToWorld(pivot);
    next.setCenterWorld(next.centerWorld() + (anchorWorld - after));
    return true;
}
