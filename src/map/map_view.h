#pragma once

#include <QEasingCurve>
#include <QGeoCoordinate>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <memory>
#include <optional>

#include "map/map_camera.h"
#include "map/map_camera_controller.h"

class MapViewFollower;
class Scheduler;
class SchedulerTimer;

// The map: a Web Mercator camera over layers. Layers (tile layer first, then markers, shapes,
// ...) are its child items; they read the camera through camera() and follow cameraChanged.
//
// Input: drag with fling, wheel zoom about the cursor, double-click zoom, pinch (zoom, move and
// rotation when the device reports two touch points), keyboard (arrows pan, + and - zoom, while
// the view has focus: a press on it or Tab gives it), tap and long press with the coordinate.
// Each gesture can be switched off on its own (dragEnabled, wheelEnabled, ...); `interactive`
// switches them all off at once.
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
    Q_PROPERTY(bool dragEnabled MEMBER dragEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool wheelEnabled MEMBER wheelEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool doubleClickZoomEnabled MEMBER doubleClickZoomEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool pinchEnabled MEMBER pinchEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool rotationEnabled MEMBER rotationEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool keyboardEnabled MEMBER keyboardEnabled_ NOTIFY gesturesChanged)
    Q_PROPERTY(bool ready READ isReady NOTIFY mapReady)
    Q_PROPERTY(MapCameraController* controller READ controller WRITE setController NOTIFY
                   controllerChanged)

public:
    static constexpr int kLongPressMs = 500;
    static constexpr double kTapSlop = 6.0;
    // What one arrow key press pans, in pixels.
    static constexpr double kKeyPanStep = 100.0;

    explicit MapView(QQuickItem* parent = nullptr);
    ~MapView() override;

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
    Q_INVOKABLE void fitCoordinates(const QVariantList& coordinates, double padding,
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

private:
    struct Animation;
    void applyCamera(const MapCamera& next);
    void tickAnimation();
    void finishAnimation(bool completed);
    void startFling(QPointF velocity);
    void tickFling();
    void stopFling();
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
    bool dragEnabled_ = true;
    bool wheelEnabled_ = true;
    bool doubleClickZoomEnabled_ = true;
    bool pinchEnabled_ = true;
    bool rotationEnabled_ = true;
    bool keyboardEnabled_ = true;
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

    // Drag state.
    bool pressed_ = false;
    bool dragging_ = false;
    bool longPressFired_ = false;
    bool suppressTap_ = false;
    QPointF pressPos_;
    QPointF lastPos_;
    struct Sample {
        QPointF pos;
        quint64 t;
    };
    QList<Sample> samples_;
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

    // Fling.
    std::unique_ptr<SchedulerTimer> flingTimer_;
    QPointF flingVelocity_;
    qint64 flingLastMs_ = 0;

    // Pinch.
    bool pinching_ = false;
    double pinchDistance_ = 0;
    double pinchAngle_ = 0;
    QPointF pinchMid_;
};
