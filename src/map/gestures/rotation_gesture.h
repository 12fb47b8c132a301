#pragma once

#include <QPointF>

#include "map/gestures/map_gesture.h"

class MapCamera;

// Rotation: two fingers that turn turn the map about their midpoint. It rides on the pinch,
// which tracks the fingers and hands it each step's turn before it moves the camera, so a step
// that moves, zooms and turns the map is one change of the camera.
class RotationGesture : public MapGesture {
public:
    // Turns `next` by `degrees` (clockwise) about the view point `pivot`, which stays where it
    // is. Returns whether it turned: never while off.
    bool turn(MapCamera& next, QPointF pivot, double degrees) const;
};
