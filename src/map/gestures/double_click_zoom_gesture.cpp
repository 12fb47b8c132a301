/*
 * Turns a double click into an animated camera move.
 */
#include "map/gestures/double_click_zoom_gesture.h"

#include <cmath>

#include "map/gestures/map_gesture_target.h"

bool DoubleClickZoomGesture::doubleClick(QPointF pos) {
    if (!isEnabled()) return false;
    const MapCamera& camera = target_.camera();
    MapCamera to = camera;
    // Zooming a copy finds the centre to animate to; from zoom 4.6 the level asked for is 5 + 1 =
    // 6.
    to.zoomAround(pos, std::round(camera.zoom()) + 1, target_.minimumZoom(), target_.maximumZoom());
    target_.animateTo(to.centerWorld(), to.zoom(), kDurationMs,
                      QEasingCurve(QEasingCurve::OutCubic));
    return true;
}
