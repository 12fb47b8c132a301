#pragma once

#include <QList>
#include <QPointF>
#include <memory>

#include "map/gestures/map_gesture.h"

class MapGestureTarget;
class SchedulerTimer;

// Drag with fling. The view tells the gesture where a press began and where the pointer (the
// mouse, or a finger that began on an item) is; once the view counts the press as a drag (it
// moved further than a tap may), the map follows the pointer. A quick release flings: the map
// goes on with the pointer's speed of the last 100 ms and slows down exponentially, frame by
// frame on the target's clock. Switched off, a drag moves nothing and a release flings nothing;
// the view still tells taps and long presses from drags.
class DragGesture : public MapGesture {
public:
    explicit DragGesture(MapGestureTarget& target);
    ~DragGesture();

    // A press at `pos` (view pixels): a drag starts from there.
    void press(QPointF pos, quint64 timestamp);
    // The pointer at `pos`. While `dragging` the map moves with it. Returns whether it moved the
    // map.
    bool move(QPointF pos, quint64 timestamp, bool dragging);
    // The release of a drag at `timestamp`: a release within 50 ms of the last move flings.
    // Returns whether a fling started.
    bool release(quint64 timestamp);

    bool isFlinging() const { return flingTimer_ != nullptr; }
    void stopFling();

private:
    struct Sample {
        QPointF pos;
        quint64 t;
    };
    bool startFling(QPointF velocity);
    void tickFling();

    MapGestureTarget& target_;
    QPointF lastPos_;
    QList<Sample> samples_;
    std::unique_ptr<SchedulerTimer> flingTimer_;
    QPointF flingVelocity_;
    qint64 flingLastMs_ = 0;
};
