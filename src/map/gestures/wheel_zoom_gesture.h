#pragma once

#include "map/gestures/map_gesture.h"

class MapGestureTarget;
class QWheelEvent;

// Wheel zoom: half a level per notch of the wheel (120 eighths of a degree), about the
// cursor, at once. It stops a running animation or fling first.
class WheelZoomGesture : public MapGesture {
public:
    explicit WheelZoomGesture(MapGestureTarget& target) : target_(target) {}

    // Returns whether it took the event: always while on, never while off.
    bool wheel(const QWheelEvent& e);

private:
    MapGestureTarget& target_;
};
