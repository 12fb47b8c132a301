/*
 * Maps key presses to camera moves: arrows pan the camera at once, while the zoom keys start an
 * animation that keeps the centre. Any other key is refused and leaves a running motion alone.
 */
#include "map/gestures/keyboard_gesture.h"

#include <QKeyEvent>
#include <cmath>

#include "map/gestures/map_gesture_target.h"

namespace {

// A zoom that is a whole level but for rounding counts as that level.
constexpr double kLevelSlack = 1e-9;

}  // namespace

bool KeyboardGesture::keyPress(const QKeyEvent& e) {
    if (!isEnabled()) return false;
    const MapCamera& camera = target_.camera();
    const auto zoomTo = [&](double level) {
        target_.animateTo(camera.centerWorld(), level, kZoomDurationMs,
                          QEasingCurve(QEasingCurve::OutCubic));
        return true;
    };
    QPointF pan;
    switch (e.key()) {
        case Qt::Key_Left:
            // The map's content moves right, which brings what lies to the left into view.
            pan = {kPanStep, 0};
            break;
        case Qt::Key_Right:
            pan = {-kPanStep, 0};
            break;
        case Qt::Key_Up:
            pan = {0, kPanStep};
            break;
        case Qt::Key_Down:
            pan = {0, -kPanStep};
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            // From 4.3 this goes to 5. The slack makes 4.9999999999 count as 5, so the key goes to
            // 6 instead of barely moving.
            return zoomTo(std::floor(camera.zoom() + kLevelSlack) + 1);
        case Qt::Key_Minus:
            return zoomTo(std::ceil(camera.zoom() - kLevelSlack) - 1);
        default:
            return false;
    }
    // Stopped before the camera is copied, so the pan starts from where the motion ended.
    target_.stopMotion();
    MapCamera next = target_.camera();
    next.panBy(pan);
    target_.setCamera(next);
    return true;
}
