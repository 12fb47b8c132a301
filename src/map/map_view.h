#pragma once

#include <QEasingCurve>
#include <QGeoCoordinate>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <memory>
#include <optional>

#include "map/map_camera.h"
#include "map/map_camera_controller.h"

class DoubleClickZoomGesture;
class DragGesture;
class KeyboardGesture;
class MapGesture;
class MapViewFollower;
class PinchGesture;
class RotationGesture;
class Scheduler;
class SchedulerTimer;
class WheelZoomGesture;

// The map: a Web Mercator camera over layers. Layers (tile layer first, then markers, shapes,
// ...) are its child items; they read the camera through camera() and follow cameraChanged.
//
// Input: drag with fling, wheel zoom about the cursor, double-click zoom, pinch (zoom, move and
// rotation when the device reports two touch points), keyboard (arrows pan, + and - zoom, while
// the view has focus: a press on it or Tab gives it), tap and long press with the coordinate.
// Each gesture is a handler of its own (src/map/gestures) that the view owns and routes its
// events to; the handlers act on the camera through MapGestureTarget. Each can be switched off
// on its own (dragEnabled, wheelEnabled, ...); `interactive` switches them all off at once. A
// gesture that is off lets its events go on: a wheel, key or touch event to what lies under
// the map, a press that moves to the view's taps (it pans nothing).
//
// A tap is reported once no second click can follow: while double-click zoom is on, after the
// platform's double-click interval (a double click zooms and is no tap); at the release
// otherwise. Items on the map (marker delegates) take clicks only: a press on one that moves
// further than kTapSlop becomes a pan of the map, and the item's click is cancelled. An item
// that drags by itself (a polygon handle) keeps the press with QQuickItem::setKeepMouseGrab.
//
// Animated moves, flings, long presses and the tap's wait run on the Scheduler (the view makes
// a QtScheduler of its own unless one is given), so tests drive them with virtual time.
class MapView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate center READ center WRITE setCenter NOTIFY cameraChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY cameraChanged)
    Q_PROPERTY(double bearing READ bearing WRITE setBearing NOTIFY cameraChanged)
    Q_PROPERTY(double minimumZoom READ minimumZoom WRITE setMinimumZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(double maximumZoom READ maximumZoom WRITE setMaximumZoom NOTIFY zoomLimitsChanged)
    Q_PROPERTY(bool interactive READ isInteractive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(bool dragEnabled READ isDragEnabled WRITE setDragEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool wheelEnabled READ isWheelEnabled WRITE setWheelEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool doubleClickZoomEnabled READ isDoubleClickZoomEnabled WRITE
                   setDoubleClickZoomEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool pinchEnabled READ isPinchEnabled WRITE setPinchEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(
        bool rotationEnabled READ isRotationEnabled WRITE setRotationEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(
        bool keyboardEnabled READ isKeyboardEnabled WRITE setKeyboardEnabled NOTIFY gesturesChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY mapReady)
    // The view has the focus and got it from the keyboard (Tab, a shortcut), not from a press:
    // what a focus mark shows.
    Q_PROPERTY(bool keyboardFocus READ hasKeyboardFocus NOTIFY keyboardFocusChanged)
    Q_PROPERTY(MapCameraController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

public:
    static constexpr int kLongPressMs = 500;
    static constexpr double kTapSlop = 6.0;
    // What one arrow key press pans, in pixels.
    static constexpr double kKeyPanStep = 100.0;

    explicit MapView(QQuickItem* parent = nullptr);
    ~MapView() override;

    bool hasKeyboardFocus() const { return keyboardFocus_; }

    const MapCamera& camera() const { return camera_; }

    QGeoCoordinate center() const { return camera_.center(); }
    void setCenter(const QGeoCoordinate& c);
    double zoom() const { return camera_.zoom(); }
    void setZoom(double z);
    double bearing() const { return camera_.rotation(); }
    void setBearing(double degrees);
    double minimumZoom() const { return minZoom_; }
    void setMinimumZoom(double z);
    double maximumZoom() const { return maxZoom_; }
    void setMaximumZoom(double z);
    bool isInteractive() const { return interactive_; }
    void setInteractive(bool on);
    bool isDragEnabled() const;
    void setDragEnabled(bool on);
    bool isWheelEnabled() const;
    void setWheelEnabled(bool on);
    bool isDoubleClickZoomEnabled() const;
    void setDoubleClickZoomEnabled(bool on);
    bool isPinchEnabled() const;
    void setPinchEnabled(bool on);
    bool isRotationEnabled() const;
    void setRotationEnabled(bool on);
    bool isKeyboardEnabled() const;
    void setKeyboardEnabled(bool on);
    bool isReady() const { return ready_; }
    MapCameraController* controller() const { return controller_; }
    void setController(MapCameraController* c);

    // The scheduler that drives animations, flings and long presses. Not owned.
    Scheduler* scheduler();
    void setScheduler(Scheduler* scheduler);

    Q_INVOKABLE QPointF coordinateToScreen(const QGeoCoordinate& c) const;
    Q_INVOKABLE QGeoCoordinate screenToCoordinate(QPointF p) const;

    // Jumps without animation. Interrupts a running animation.
    Q_INVOKABLE void moveTo(const QGeoCoordinate& c, double zoom);
    // Fits the box of the points with `padding` pixels on every side, at most `maxZoom` when it
    // is not negative. Before the view has a size the fit waits for it.
    Q_INVOKABLE void fitCoordinates(const QList<QGeoCoordinate>& coordinates, double padding,
                                    double maxZoom = -1);
    void fitBounds(const GeoBounds& bounds, double padding,
                   std::optional<double> maxZoom = std::nullopt) {
        fitBounds(bounds, QMarginsF(padding, padding, padding, padding), maxZoom);
    }
    // Fits into the view less `insets`: the part of the map that nothing covers.
    void fitBounds(const GeoBounds& bounds, const QMarginsF& insets,
                   std::optional<double> maxZoom = std::nullopt);

    // Animated move of centre and zoom (rotation kept). Returns the move's id, which
    // moveFinished reports; 0 when the camera is already there (nothing to wait for).
    Q_INVOKABLE int animateTo(const QGeoCoordinate& c, double zoom, int durationMs,
                              int easing = QEasingCurve::InOutQuad);
    int animateTo(QPointF centerWorld, double zoom, int durationMs, QEasingCurve easing);
    Q_INVOKABLE void stopAnimation();
    // Turns the map back to north up.
    Q_INVOKABLE void resetBearing();
    bool isAnimating() const { return animation_ != nullptr; }

    // Called by MapViewFollower: the items that follow this view, let go when it is destroyed.
    void addFollower(MapViewFollower* follower);
    void removeFollower(MapViewFollower* follower);

signals:
    void cameraChanged();
    void zoomLimitsChanged();
    void interactiveChanged();
    void gesturesChanged();
    void controllerChanged();
    void mapReady();
    void tapped(QPointF position, QGeoCoordinate coordinate);
    void longPressed(QPointF position, QGeoCoordinate coordinate);
    // completed is false when another move, a gesture or the view's end interrupted it.
    void moveFinished(int id, bool completed);
    // The user began to drag the map (a press moved past the tap slop with drag on).
    void dragStarted();
    void keyboardFocusChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void wheelEvent(QWheelEvent* e) override;
    void touchEvent(QTouchEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    struct Animation;
    class GestureTarget;
    void applyCamera(const MapCamera& next);
    void tickAnimation();
    void finishAnimation(bool completed);
    void switchGesture(MapGesture& gesture, bool on);
    void cancelLongPress();
    void beginPress(QPointF pos, quint64 timestamp);
    void dragTo(QPointF pos, quint64 timestamp);
    void reportTap(QPointF pos);
    void flushPendingTap();
    void interruptMotion();

    MapCamera camera_;
    double minZoom_ = MapCamera::kMinimumZoom;
    double maxZoom_ = MapCamera::kMaximumZoom;
    bool interactive_ = true;
    bool ready_ = false;
    QPointer<MapCameraController> controller_;
    QList<MapViewFollower*> followers_;

    Scheduler* scheduler_ = nullptr;
    std::unique_ptr<Scheduler> ownScheduler_;

    std::unique_ptr<Animation> animation_;
    int nextAnimationId_ = 0;

    struct PendingFit {
        GeoBounds bounds;
        QMarginsF insets;
        std::optional<double> maxZoom;
    };
    std::optional<PendingFit> pendingFit_;

    // The gestures, and what they act on (the view's camera, its motion and its clock).
    // Declared after the scheduler, so that a fling's timer goes before the scheduler does.
    std::unique_ptr<GestureTarget> gestureTarget_;
    std::unique_ptr<DragGesture> drag_;
    std::unique_ptr<WheelZoomGesture> wheel_;
    std::unique_ptr<DoubleClickZoomGesture> doubleClick_;
    std::unique_ptr<RotationGesture> rotation_;
    std::unique_ptr<PinchGesture> pinch_;
    std::unique_ptr<KeyboardGesture> keyboard_;

    // The press: a tap, a long press, or a drag once it moved further than kTapSlop.
    bool pressed_ = false;
    bool dragging_ = false;
    bool keyboardFocus_ = false;
    bool longPressFired_ = false;
    bool suppressTap_ = false;
    QPointF pressPos_;
    std::unique_ptr<SchedulerTimer> longPressTimer_;
    // A press that an item on the map took, until it moves far enough to become a pan.
    bool childPressed_ = false;
    bool childTouched_ = false;
    // A finger that began on an item and became the map's drag.
    bool touchDragging_ = false;
    QPointF childPressPos_;
    // The tap that waits for the double-click interval to pass.
    std::unique_ptr<SchedulerTimer> tapTimer_;
    QPointF pendingTapPos_;
};
