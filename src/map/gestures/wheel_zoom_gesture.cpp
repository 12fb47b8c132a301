/*
 * Turns wheel movement into an immediate zoom step on a copy of the camera, read after any motion
 * has stopped.
 */
#include "map/gestures/wheel_zoom_gesture.h"

#include <QWheelEvent>

#include "map/gestures/map_gesture_target.h"

namespace {

// What one notch of a wheel reports in QWheelEvent::angleDelta.
constexpr double kNotch = 120.0;
constexpr double kZoomPerNotch = 0.5;

}  // namespace

bool WheelZoomGesture::wheel(const QWheelEvent& e) {
    if (!isEnabled()) return false;
    target_.stopMotion();
    const MapCamera& camera = target_.camera();
    MapCamera next = camera;
    // A delta of 120 adds 0.5 level, and a finer step of 60 adds 0.25.
    next.zoomAround(e.position(), camera.zoom() + e.angleDelta().y() / kNotch * kZoomPerNotch,
                    target_.minimumZoom(), target_.maximumZoom());
    target_.setCamera(next);
    return true;
}
