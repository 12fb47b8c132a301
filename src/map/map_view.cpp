#include "map/map_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>
#include <utility>

#include "base/qt_scheduler.h"
#include "map/gestures/double_click_zoom_gesture.h"
#include "map/gestures/drag_gesture.h"
#include "map/gestures/keyboard_gesture.h"
#include "map/gestures/map_gesture_target.h"
#include "map/gestures/pinch_gesture.h"
#include "map/gestures/rotation_gesture.h"
#include "map/gestures/wheel_zoom_gesture.h"
#include "map/map_camera_controller.h"
#include "map/map_view_follower.h"
#include "map/web_mercator.h"

using namespace std::chrono_literals;

static_assert(MapView::kKeyPanStep == KeyboardGesture::kPanStep);

namespace {

constexpr auto kFrame = 16ms;

qint64 msOf(Scheduler* s) {
    return s->now().toMSecsSinceEpoch();
}

}  // namespace

struct MapView::Animation {
    int id;
    QPointF fromCenter, toCenter;
    double fromZoom, toZoom;
    qint64 startMs;
    int durationMs;
    QEasingCurve easing;
    std::unique_ptr<SchedulerTimer> timer;
};

// What the gestures may do to the view: its camera, its limits, its animated moves and its
// clock, and nothing else of it.
class MapView::GestureTarget final : public MapGestureTarget {
public:
    explicit GestureTarget(MapView& view) : view_(view) {}

    const MapCamera& camera() const override { return view_.camera_; }
    double minimumZoom() const override { return view_.minZoom_; }
    double maximumZoom() const override { return view_.maxZoom_; }
    void setCamera(const MapCamera& next) override { view_.applyCamera(next); }
    void animateTo(QPointF centerWorld, double zoom, int durationMs, QEasingCurve easing) override {
        view_.animateTo(centerWorld, zoom, durationMs, easing);
    }
    void stopMotion() override { view_.interruptMotion(); }
    Scheduler& scheduler() override { return *view_.scheduler(); }

private:
    MapView& view_;
};

MapView::MapView(QQuickItem* parent)
    : QQuickItem(parent),
      gestureTarget_(std::make_unique<GestureTarget>(*this)),
      drag_(std::make_unique<DragGesture>(*gestureTarget_)),
      wheel_(std::make_unique<WheelZoomGesture>(*gestureTarget_)),
      doubleClick_(std::make_unique<DoubleClickZoomGesture>(*gestureTarget_)),
      rotation_(std::make_unique<RotationGesture>()),
      pinch_(std::make_unique<PinchGesture>(*gestureTarget_, *rotation_)),
      keyboard_(std::make_unique<KeyboardGesture>(*gestureTarget_)) {
    setFlag(ItemHasContents, false);
    setClip(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setFiltersChildMouseEvents(true);
    setActiveFocusOnTab(true);
    camera_.setZoom(5, minZoom_, maxZoom_);
}

MapView::~MapView() {
    // Followers forget the view now, while it is still whole: once this destructor returns,
    // the base destructor reparents the child items, and a follower that looked at the view
    // then would see a QQuickItem where it expects a MapView.
    for (MapViewFollower* follower : std::exchange(followers_, {})) follower->viewDestroyed();
    if (animation_) {
        const int id = animation_->id;
        animation_.reset();
        emit moveFinished(id, false);
    }
    if (controller_) controller_->detach(this);
}

void MapView::addFollower(MapViewFollower* follower) {
    if (!followers_.contains(follower)) followers_.append(follower);
}

void MapView::removeFollower(MapViewFollower* follower) {
    followers_.removeOne(follower);
}

Scheduler* MapView::scheduler() {
    if (!scheduler_) {
        ownScheduler_ = std::make_unique<QtScheduler>();
        scheduler_ = ownScheduler_.get();
    }
    return scheduler_;
}

void MapView::setScheduler(Scheduler* scheduler) {
    interruptMotion();
    cancelLongPress();
    tapTimer_.reset();
    scheduler_ = scheduler;
}

void MapView::applyCamera(const MapCamera& next) {
    const bool changed = next.centerWorld() != camera_.centerWorld() ||
                         next.zoom() != camera_.zoom() || next.rotation() != camera_.rotation();
    camera_ = next;
    if (changed) emit cameraChanged();
}

void MapView::setCenter(const QGeoCoordinate& c) {
    if (!c.isValid()) return;
    MapCamera next = camera_;
    next.setCenter(c);
    applyCamera(next);
}

void MapView::setZoom(double z) {
    MapCamera next = camera_;
    next.setZoom(z, minZoom_, maxZoom_);
    applyCamera(next);
}

void MapView::setBearing(double degrees) {
    MapCamera next = camera_;
    next.setRotation(std::fmod(degrees, 360.0));
    applyCamera(next);
}

void MapView::setMinimumZoom(double z) {
    if (z == minZoom_) return;
    minZoom_ = z;
    emit zoomLimitsChanged();
    setZoom(camera_.zoom());
}

void MapView::setMaximumZoom(double z) {
    if (z == maxZoom_) return;
    maxZoom_ = z;
    emit zoomLimitsChanged();
    setZoom(camera_.zoom());
}

void MapView::setInteractive(bool on) {
    if (on == interactive_) return;
    interactive_ = on;
    emit interactiveChanged();
}

void MapView::setController(MapCameraController* c) {
    if (c == controller_) return;
    if (controller_) controller_->detach(this);
    controller_ = c;
    if (controller_) controller_->attach(this);
    emit controllerChanged();
}

QPointF MapView::coordinateToScreen(const QGeoCoordinate& c) const {
    return camera_.coordinateToScreen(c);
}

QGeoCoordinate MapView::screenToCoordinate(QPointF p) const {
    return camera_.screenToCoordinate(p);
}

void MapView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    MapCamera next = camera_;
    next.setViewport(newGeometry.size());
    camera_ = next;
    if (newGeometry.size() != oldGeometry.size()) emit cameraChanged();
    if (!ready_ && newGeometry.width() > 0 && newGeometry.height() > 0) {
        ready_ = true;
        if (pendingFit_) {
            auto fit = *pendingFit_;
            pendingFit_.reset();
            fitBounds(fit.bounds, fit.insets, fit.maxZoom);
        }
        emit mapReady();
    }
}

void MapView::moveTo(const QGeoCoordinate& c, double zoom) {
    interruptMotion();
    MapCamera next = camera_;
    if (c.isValid()) next.setCenter(c);
    next.setZoom(zoom, minZoom_, maxZoom_);
    applyCamera(next);
}

void MapView::fitCoordinates(const QList<QGeoCoordinate>& coordinates, double padding,
                             double maxZoom) {
    GeoBounds b;
    for (const auto& c : coordinates)
        if (c.isValid()) b.extend(c.latitude(), c.longitude());
    fitBounds(b, padding, maxZoom < 0 ? std::nullopt : std::optional<double>(maxZoom));
}

void MapView::fitBounds(const GeoBounds& bounds, const QMarginsF& insets,
                        std::optional<double> maxZoom) {
    if (bounds.isEmpty()) return;
    if (!ready_) {
        pendingFit_ = PendingFit{bounds, insets, maxZoom};
        return;
    }
    interruptMotion();
    const auto fit = camera_.fit(bounds, insets, maxZoom, minZoom_, maxZoom_);
    MapCamera next = camera_;
    next.setCenterWorld(fit.centerWorld);
    next.setZoom(fit.zoom, minZoom_, maxZoom_);
    applyCamera(next);
}

int MapView::animateTo(const QGeoCoordinate& c, double zoom, int durationMs, int easing) {
    return animateTo(c.isValid() ? MapCamera::toWorld(c) : camera_.centerWorld(), zoom, durationMs,
                     QEasingCurve(static_cast<QEasingCurve::Type>(easing)));
}

int MapView::animateTo(QPointF centerWorld, double zoom, int durationMs, QEasingCurve easing) {
    interruptMotion();
    zoom = std::clamp(zoom, minZoom_, maxZoom_);
    // Go the short way round the antimeridian.
    QPointF target = centerWorld;
    double dx = target.x() - camera_.centerWorld().x();
    dx -= std::round(dx);
    target.setX(camera_.centerWorld().x() + dx);
    if (std::abs(dx) < 1e-15 && std::abs(target.y() - camera_.centerWorld().y()) < 1e-15 &&
        std::abs(zoom - camera_.zoom()) < 1e-12)
        return 0;
    auto a = std::make_unique<Animation>();
    a->id = ++nextAnimationId_;
    a->fromCenter = camera_.centerWorld();
    a->toCenter = target;
    a->fromZoom = camera_.zoom();
    a->toZoom = zoom;
    a->startMs = msOf(scheduler());
    a->durationMs = std::max(0, durationMs);
    a->easing = easing;
    animation_ = std::move(a);
    const int id = animation_->id;
    if (animation_->durationMs == 0) {
        tickAnimation();
        return id;
    }
    animation_->timer = scheduler()->periodic(kFrame, [this] { tickAnimation(); });
    return id;
}

void MapView::tickAnimation() {
    if (!animation_) return;
    const auto& a = *animation_;
    const double t =
        a.durationMs == 0
            ? 1.0
            : std::clamp(double(msOf(scheduler()) - a.startMs) / a.durationMs, 0.0, 1.0);
    const double e = t >= 1.0 ? 1.0 : a.easing.valueForProgress(t);
    MapCamera next = camera_;
    next.setCenterWorld(a.fromCenter + (a.toCenter - a.fromCenter) * e);
    next.setZoom(a.fromZoom + (a.toZoom - a.fromZoom) * e, minZoom_, maxZoom_);
    applyCamera(next);
    if (t >= 1.0) finishAnimation(true);
}

void MapView::finishAnimation(bool completed) {
    if (!animation_) return;
    const int id = animation_->id;
    animation_.reset();
    emit moveFinished(id, completed);
}

void MapView::stopAnimation() {
    finishAnimation(false);
}

void MapView::resetBearing() {
    setBearing(0);
}

void MapView::interruptMotion() {
    drag_->stopFling();
    finishAnimation(false);
}

// ---- gestures ----

bool MapView::isDragEnabled() const {
    return drag_->isEnabled();
}

void MapView::setDragEnabled(bool on) {
    switchGesture(*drag_, on);
}

bool MapView::isWheelEnabled() const {
    return wheel_->isEnabled();
}

void MapView::setWheelEnabled(bool on) {
    switchGesture(*wheel_, on);
}

bool MapView::isDoubleClickZoomEnabled() const {
    return doubleClick_->isEnabled();
}

void MapView::setDoubleClickZoomEnabled(bool on) {
    switchGesture(*doubleClick_, on);
}

bool MapView::isPinchEnabled() const {
    return pinch_->isEnabled();
}

void MapView::setPinchEnabled(bool on) {
    switchGesture(*pinch_, on);
}

bool MapView::isRotationEnabled() const {
    return rotation_->isEnabled();
}

void MapView::setRotationEnabled(bool on) {
    switchGesture(*rotation_, on);
}

bool MapView::isKeyboardEnabled() const {
    return keyboard_->isEnabled();
}

void MapView::setKeyboardEnabled(bool on) {
    switchGesture(*keyboard_, on);
}

void MapView::switchGesture(MapGesture& gesture, bool on) {
    if (gesture.isEnabled() == on) return;
    gesture.setEnabled(on);
    emit gesturesChanged();
}

// ---- the press: taps, long presses, drags ----

void MapView::cancelLongPress() {
    longPressTimer_.reset();
}

void MapView::beginPress(QPointF pos, quint64 timestamp) {
    interruptMotion();
    pressed_ = true;
    dragging_ = false;
    longPressFired_ = false;
    suppressTap_ = false;
    pressPos_ = pos;
    drag_->press(pos, timestamp);
}

void MapView::dragTo(QPointF pos, quint64 timestamp) {
    if (!dragging_ && QLineF(pos, pressPos_).length() > kTapSlop) {
        dragging_ = true;
        cancelLongPress();
        if (drag_->isEnabled()) emit dragStarted();
    }
    drag_->move(pos, timestamp, dragging_);
}

void MapView::reportTap(QPointF pos) {
    // One tap waits at a time: an earlier one is due now that another click came too late to
    // make a double click with it.
    flushPendingTap();
    if (!doubleClick_->isEnabled()) {
        emit tapped(pos, camera_.screenToCoordinate(pos));
        return;
    }
    pendingTapPos_ = pos;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    tapTimer_ = scheduler()->singleShot(std::chrono::milliseconds(interval), [this] {
        tapTimer_.reset();
        emit tapped(pendingTapPos_, camera_.screenToCoordinate(pendingTapPos_));
    });
}

void MapView::flushPendingTap() {
    if (!tapTimer_) return;
    tapTimer_.reset();
    emit tapped(pendingTapPos_, camera_.screenToCoordinate(pendingTapPos_));
}

void MapView::mousePressEvent(QMouseEvent* e) {
    childPressed_ = false;
    if (!interactive_) {
        e->ignore();
        return;
    }
    if (keyboard_->isEnabled()) forceActiveFocus(Qt::MouseFocusReason);
    // A press on a map the keyboard was on: the mark goes.
    if (keyboardFocus_) {
        keyboardFocus_ = false;
        emit keyboardFocusChanged();
    }
    beginPress(e->position(), e->timestamp());
    longPressTimer_ = scheduler()->singleShot(std::chrono::milliseconds(kLongPressMs), [this] {
        longPressTimer_.reset();
        if (!pressed_ || dragging_) return;
        longPressFired_ = true;
        emit longPressed(pressPos_, camera_.screenToCoordinate(pressPos_));
    });
    e->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_ || pinch_->isPinching()) return;
    dragTo(e->position(), e->timestamp());
    e->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    cancelLongPress();
    if (dragging_) {
        dragging_ = false;
        drag_->release(e->timestamp());
    } else if (!longPressFired_ && !suppressTap_) {
        reportTap(e->position());
    }
    suppressTap_ = false;
    e->accept();
}

void MapView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (!interactive_) {
        e->ignore();
        return;
    }
    e->accept();
    // Without the zoom the second click is a press of its own.
    if (!doubleClick_->doubleClick(e->position())) return;
    cancelLongPress();
    tapTimer_.reset();  // the first click was no tap
    pressed_ = true;    // the release that follows belongs to the double click
    suppressTap_ = true;
}

void MapView::mouseUngrabEvent() {
    pressed_ = dragging_ = false;
    cancelLongPress();
}

bool MapView::childMouseEventFilter(QQuickItem* item, QEvent* event) {
    if (!interactive_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            childPressed_ = e->button() == Qt::LeftButton;
            childPressPos_ = mapFromScene(e->scenePosition());
            if (childPressed_) interruptMotion();
            return false;
        }
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (!childPressed_ || !drag_->isEnabled() || item->keepMouseGrab()) return false;
            const QPointF pos = mapFromScene(e->scenePosition());
            if (QLineF(pos, childPressPos_).length() <= kTapSlop) return false;
            // The item's press becomes the map's drag: the item loses the grab (its click is
            // cancelled) and the map pans from where the press was.
            childPressed_ = false;
            grabMouse();
            beginPress(childPressPos_, e->timestamp());
            dragTo(pos, e->timestamp());
            return true;
        }
        case QEvent::MouseButtonRelease:
            childPressed_ = false;
            return false;
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel: {
            // One finger on an item: as with the mouse, moving it far enough pans the map.
            auto* e = static_cast<QTouchEvent*>(event);
            if (e->points().size() != 1 || item->keepMouseGrab()) {
                childTouched_ = false;
                return false;
            }
            const QEventPoint& point = e->points().first();
            const QPointF pos = mapFromScene(point.scenePosition());
            if (event->type() == QEvent::TouchBegin) {
                childTouched_ = true;
                childPressPos_ = pos;
                interruptMotion();
                return false;
            }
            if (event->type() != QEvent::TouchUpdate || !childTouched_ || !drag_->isEnabled() ||
                QLineF(pos, childPressPos_).length() <= kTapSlop) {
                if (event->type() != QEvent::TouchUpdate) childTouched_ = false;
                return false;
            }
            childTouched_ = false;
            touchDragging_ = true;
            e->setExclusiveGrabber(point, this);
            beginPress(childPressPos_, e->timestamp());
            dragTo(pos, e->timestamp());
            return true;
        }
        case QEvent::MouseButtonDblClick: {
            // A double click on a marker zooms as it does on the map; the item's own clicks
            // stay its own.
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || item->keepMouseGrab()) return false;
            return doubleClick_->doubleClick(mapFromScene(e->scenePosition()));
        }
        default:
            return false;
    }
}

void MapView::focusInEvent(QFocusEvent* e) {
    QQuickItem::focusInEvent(e);
    const bool keyboard = e->reason() == Qt::TabFocusReason ||
                          e->reason() == Qt::BacktabFocusReason ||
                          e->reason() == Qt::ShortcutFocusReason;
    if (keyboard == keyboardFocus_) return;
    keyboardFocus_ = keyboard;
    emit keyboardFocusChanged();
}

void MapView::focusOutEvent(QFocusEvent* e) {
    QQuickItem::focusOutEvent(e);
    if (!keyboardFocus_) return;
    keyboardFocus_ = false;
    emit keyboardFocusChanged();
}

void MapView::wheelEvent(QWheelEvent* e) {
    e->setAccepted(interactive_ && wheel_->wheel(*e));
}

void MapView::touchEvent(QTouchEvent* e) {
    // The view takes touch for the pinch (one finger drags through the synthesized mouse
    // events) and for a finger that began on an item and became the map's drag.
    if (!interactive_ || !pinch_->isEnabled()) {
        e->ignore();
        return;
    }
    const auto& points = e->points();
    if (touchDragging_) {
        // The drag of a finger that began on an item (childMouseEventFilter).
        if (points.size() == 1 && e->type() == QEvent::TouchUpdate) {
            dragTo(points.first().position(), e->timestamp());
            e->accept();
            return;
        }
        touchDragging_ = false;
        pressed_ = dragging_ = false;
        cancelLongPress();
        if (points.size() == 1) {
            e->accept();
            return;
        }
    }
    QList<QPointF> fingers;
    fingers.reserve(points.size());
    for (const QEventPoint& point : points) fingers.append(point.position());
    if (!pinch_->touch(e->type(), fingers)) {
        e->ignore();
        return;
    }
    // Two fingers: no press goes on under them.
    cancelLongPress();
    pressed_ = false;
    e->accept();
}

void MapView::keyPressEvent(QKeyEvent* e) {
    e->setAccepted(interactive_ && keyboard_->keyPress(*e));
}
