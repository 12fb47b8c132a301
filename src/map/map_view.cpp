#include "map/map_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWheelEvent>
#include <cmath>
#include <numbers>
#include <utility>

#include "base/qt_scheduler.h"
#include "map/map_camera_controller.h"
#include "map/map_view_follower.h"
#include "map/web_mercator.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kFrame = 16ms;
constexpr double kFlingMinSpeed = 60.0;       // px/s below which a release does not fling
constexpr double kFlingStopSpeed = 15.0;      // px/s at which a fling ends
constexpr double kFlingTimeConstant = 0.325;  // s, exponential slow-down
constexpr double kFlingMaxSpeed = 6000.0;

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

MapView::MapView(QQuickItem* parent) : QQuickItem(parent) {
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

void MapView::fitCoordinates(const QVariantList& coordinates, double padding, double maxZoom) {
    GeoBounds b;
    for (const auto& v : coordinates) {
        const auto c = v.value<QGeoCoordinate>();
        if (c.isValid()) b.extend(c.latitude(), c.longitude());
    }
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
    stopFling();
    finishAnimation(false);
}

// ---- gestures ----

void MapView::cancelLongPress() {
    longPressTimer_.reset();
}

void MapView::beginPress(QPointF pos, quint64 timestamp) {
    interruptMotion();
    pressed_ = true;
    dragging_ = false;
    longPressFired_ = false;
    suppressTap_ = false;
    pressPos_ = lastPos_ = pos;
    samples_ = {{pos, timestamp}};
}

void MapView::dragTo(QPointF pos, quint64 timestamp) {
    if (!dragging_ && QLineF(pos, pressPos_).length() > kTapSlop) {
        dragging_ = true;
        cancelLongPress();
    }
    if (dragging_ && dragEnabled_) {
        MapCamera next = camera_;
        next.panBy(pos - lastPos_);
        applyCamera(next);
    }
    lastPos_ = pos;
    samples_.append({pos, timestamp});
    while (samples_.size() > 2 && timestamp - samples_.first().t > 100) samples_.removeFirst();
}

void MapView::reportTap(QPointF pos) {
    // One tap waits at a time: an earlier one is due now that another click came too late to
    // make a double click with it.
    flushPendingTap();
    if (!doubleClickZoomEnabled_) {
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
    if (keyboardEnabled_) forceActiveFocus(Qt::MouseFocusReason);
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
    if (!pressed_ || pinching_) return;
    dragTo(e->position(), e->timestamp());
    e->accept();
}

void MapView::mouseReleaseEvent(QMouseEvent* e) {
    if (!pressed_) return;
    pressed_ = false;
    cancelLongPress();
    if (dragging_) {
        dragging_ = false;
        if (dragEnabled_ && samples_.size() >= 2) {
            const auto& first = samples_.first();
            const auto& last = samples_.last();
            const double dt = (last.t - first.t) / 1000.0;
            if (dt > 0 && e->timestamp() - last.t < 50) startFling((last.pos - first.pos) / dt);
        }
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
    if (!doubleClickZoomEnabled_) return;  // the second click is a press of its own
    cancelLongPress();
    tapTimer_.reset();  // the first click was no tap
    pressed_ = true;    // the release that follows belongs to the double click
    suppressTap_ = true;
    MapCamera target = camera_;
    target.zoomAround(e->position(), std::round(camera_.zoom()) + 1, minZoom_, maxZoom_);
    animateTo(target.centerWorld(), target.zoom(), 250, QEasingCurve(QEasingCurve::OutCubic));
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
            if (!childPressed_ || !dragEnabled_ || item->keepMouseGrab()) return false;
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
            if (event->type() != QEvent::TouchUpdate || !childTouched_ || !dragEnabled_ ||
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
            if (e->button() != Qt::LeftButton || !doubleClickZoomEnabled_ || item->keepMouseGrab())
                return false;
            MapCamera target = camera_;
            target.zoomAround(mapFromScene(e->scenePosition()), std::round(camera_.zoom()) + 1,
                              minZoom_, maxZoom_);
            animateTo(target.centerWorld(), target.zoom(), 250,
                      QEasingCurve(QEasingCurve::OutCubic));
            return true;
        }
        default:
            return false;
    }
}

void MapView::wheelEvent(QWheelEvent* e) {
    if (!interactive_ || !wheelEnabled_) {
        e->ignore();
        return;
    }
    interruptMotion();
    const double steps = e->angleDelta().y() / 120.0;
    MapCamera next = camera_;
    next.zoomAround(e->position(), camera_.zoom() + steps * 0.5, minZoom_, maxZoom_);
    applyCamera(next);
    e->accept();
}

void MapView::touchEvent(QTouchEvent* e) {
    if (!interactive_ || !pinchEnabled_) {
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
    if (points.size() < 2) {
        // One finger: the synthesized mouse events do the drag.
        pinching_ = false;
        e->ignore();
        return;
    }
    const QPointF a = points.at(0).position();
    const QPointF b = points.at(1).position();
    const QPointF mid = (a + b) / 2.0;
    const double dist = std::max(1.0, QLineF(a, b).length());
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
    if (!pinching_ || e->type() == QEvent::TouchBegin) {
        interruptMotion();
        cancelLongPress();
        pinching_ = true;
        pressed_ = false;
        pinchDistance_ = dist;
        pinchAngle_ = angle;
        pinchMid_ = mid;
    } else {
        MapCamera next = camera_;
        next.panBy(mid - pinchMid_);
        next.zoomAround(mid, camera_.zoom() + std::log2(dist / pinchDistance_), minZoom_, maxZoom_);
        if (rotationEnabled_) {
            // Rotate about the pinch's midpoint.
            const QPointF anchorWorld = next.screenToWorld(mid);
            next.setRotation(next.rotation() + (angle - pinchAngle_));
            const QPointF after = next.screenToWorld(mid);
            next.setCenterWorld(next.centerWorld() + (anchorWorld - after));
        }
        applyCamera(next);
        pinchDistance_ = dist;
        pinchAngle_ = angle;
        pinchMid_ = mid;
    }
    if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) pinching_ = false;
    e->accept();
}

void MapView::keyPressEvent(QKeyEvent* e) {
    if (!interactive_ || !keyboardEnabled_) {
        e->ignore();
        return;
    }
    // An arrow shows what lies that way: the map moves the other way under the view.
    QPointF pan;
    switch (e->key()) {
        case Qt::Key_Left:
            pan = {kKeyPanStep, 0};
            break;
        case Qt::Key_Right:
            pan = {-kKeyPanStep, 0};
            break;
        case Qt::Key_Up:
            pan = {0, kKeyPanStep};
            break;
        case Qt::Key_Down:
            pan = {0, -kKeyPanStep};
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            animateTo(camera_.centerWorld(), std::floor(camera_.zoom() + 1e-9) + 1, 250,
                      QEasingCurve(QEasingCurve::OutCubic));
            e->accept();
            return;
        case Qt::Key_Minus:
            animateTo(camera_.centerWorld(), std::ceil(camera_.zoom() - 1e-9) - 1, 250,
                      QEasingCurve(QEasingCurve::OutCubic));
            e->accept();
            return;
        default:
            e->ignore();
            return;
    }
    interruptMotion();
    MapCamera next = camera_;
    next.panBy(pan);
    applyCamera(next);
    e->accept();
}

// ---- fling ----

void MapView::startFling(QPointF velocity) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (speed < kFlingMinSpeed) return;
    if (speed > kFlingMaxSpeed) velocity *= kFlingMaxSpeed / speed;
    flingVelocity_ = velocity;
    flingLastMs_ = msOf(scheduler());
    flingTimer_ = scheduler()->periodic(kFrame, [this] { tickFling(); });
}

void MapView::tickFling() {
    const qint64 now = msOf(scheduler());
    const double dt = (now - flingLastMs_) / 1000.0;
    flingLastMs_ = now;
    if (dt <= 0) return;
    const double decay = std::exp(-dt / kFlingTimeConstant);
    // Distance covered over dt under exponential slow-down.
    const QPointF step = flingVelocity_ * kFlingTimeConstant * (1.0 - decay);
    flingVelocity_ *= decay;
    MapCamera next = camera_;
    next.panBy(step);
    applyCamera(next);
    if (std::hypot(flingVelocity_.x(), flingVelocity_.y()) < kFlingStopSpeed) stopFling();
}

void MapView::stopFling() {
    flingTimer_.reset();
}
