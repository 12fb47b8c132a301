#pragma once

#include <QPointF>

#include "map/gestures/map_gesture.h"

class MapGestureTarget;

// Double-click zoom: one whole level in (from the level the zoom rounds to) about the point
// clicked, animated over 250 ms. The view routes it the double clicks on the map and on the
// items over it; while it is on, the view waits out the double-click interval before a click
// counts as a tap.
class DoubleClickZoomGesture : public MapGesture {
public:
    static constexpr int kDurationMs = 250;

    explicit DoubleClickZoomGesture(MapGestureTarget& target) : target_(target) {}

    // A double click at `pos` (view pixels). Returns whether it took it: always while on, never
    // while off.
    bool doubleClick(QPointF pos);

private:
    MapGestureTarget& target_;
};
