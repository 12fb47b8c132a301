#include "map/gestures/drag_gesture.h"

#include <cmath>

#include "base/scheduler.h"
#include "map/gestures/map_gesture_target.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kFrame = 16ms;
constexpr double kFlingMinSpeed = 60.0;       // px/s below which a release does not fling
constexpr double kFlingStopSpeed = 15.0;      // px/s at which a fling ends
constexpr double kFlingTimeConstant = 0.325;  // s, exponential slow-down
constexpr double kFlingMaxSpeed = 6000.0;
// The pointer's speed at a release is taken over this much of the drag's end.
constexpr quint64 kVelocityWindowMs = 100;
// A release later than this after the last move is a drag that stopped, not a fling.
constexpr quint64 kFlingReleaseMs = 50;

}  // namespace

DragGesture::DragGesture(MapGestureTarget& target) : target_(target) {}

DragGesture::~DragGesture() = default;

void DragGesture::press(QPointF pos, quint64 timestamp) {
    lastPos_ = pos;
    samples_ = {{pos, timestamp}};
}

bool DragGesture::move(QPointF pos, quint64 timestamp, bool dragging) {
    const bool moves = dragging && isEnabled();
    if (moves) {
        MapCamera next = target_.camera();
        next.panBy(pos - lastPos_);
        target_.setCamera(next);
    }
    lastPos_ = pos;
    samples_.append({pos, timestamp});
    while (samples_.size() > 2 && timestamp - samples_.first().t > kVelocityWindowMs)
        samples_.removeFirst();
    return moves;
}

bool DragGesture::release(quint64 timestamp) {
    if (!isEnabled() || samples_.size() < 2) return false;
    const Sample& first = samples_.first();
    const Sample& last = samples_.last();
    const double dt = (last.t - first.t) / 1000.0;
    if (dt <= 0 || timestamp - last.t >= kFlingReleaseMs) return false;
    return startFling((last.pos - first.pos) / dt);
}

bool DragGesture::startFling(QPointF velocity) {
    const double speed = std::hypot(velocity.x(), velocity.y());
    if (speed < kFlingMinSpeed) return false;
    if (speed > kFlingMaxSpeed) velocity *= kFlingMaxSpeed / speed;
    flingVelocity_ = velocity;
    Scheduler& clock = target_.scheduler();
    flingLastMs_ = clock.monotonicMs();
    flingTimer_ = clock.periodic(kFrame, [this] { tickFling(); });
    return true;
}

void DragGesture::tickFling() {
    const qint64 now = target_.scheduler().monotonicMs();
    const double dt = (now - flingLastMs_) / 1000.0;
    flingLastMs_ = now;
    if (dt <= 0) return;
    const double decay = std::exp(-dt / kFlingTimeConstant);
    // Distance covered over dt under exponential slow-down.
    const QPointF step = flingVelocity_ * kFlingTimeConstant * (1.0 - decay);
    flingVelocity_ *= decay;
    MapCamera next = target_.camera();
    next.panBy(step);
    target_.setCamera(next);
    if (std::hypot(flingVelocity_.x(), flingVelocity_.y()) < kFlingStopSpeed) stopFling();
}

void DragGesture::stopFling() {
    flingTimer_.reset();
}
