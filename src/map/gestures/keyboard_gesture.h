#pragma once

#include "map/gestures/map_gesture.h"

class MapGestureTarget;
class QKeyEvent;

// Keys: an arrow shows what lies that way (the map moves kPanStep pixels the other way under
// the view, at once), + (or =) and - zoom to the next whole level in or out, animated over
// 250 ms. The view routes it the key presses it gets while it has the focus.
class KeyboardGesture : public MapGesture {
public:
    static constexpr double kPanStep = 100.0;
    static constexpr int kZoomDurationMs = 250;

    explicit KeyboardGesture(MapGestureTarget& target) : target_(target) {}

    // Returns whether it took the key: one of its keys while on.
    bool keyPress(const QKeyEvent& e);

private:
    MapGestureTarget& target_;
};
