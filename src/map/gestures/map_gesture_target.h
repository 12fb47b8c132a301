#pragma once

#include <QEasingCurve>
#include <QPointF>

#include "map/map_camera.h"

class Scheduler;

// What a map gesture may do to its map: read the camera and its zoom limits, move it at once
// or animated, stop its motion, and time what it does on the map's clock. MapView is the one
// implementation in the application; tests hand gestures a camera of their own.
class MapGestureTarget {
public:
    virtual ~MapGestureTarget() = default;

    virtual const MapCamera& camera() const = 0;
    virtual double minimumZoom() const = 0;
    virtual double maximumZoom() const = 0;
    // Moves the camera at once.
    virtual void setCamera(const MapCamera& next) = 0;
    // Moves centre and zoom there over `durationMs` (the rotation kept), interrupting any
    // motion.
    virtual void animateTo(QPointF centerWorld, double zoom, int durationMs,
                           QEasingCurve easing) = 0;
    // Stops an animated move and a fling where they are.
    virtual void stopMotion() = 0;
    virtual Scheduler& scheduler() = 0;

protected:
    MapGestureTarget() = default;
    MapGestureTarget(const MapGestureTarget&) = default;
    MapGestureTarget& operator=(const MapGestureTarget&) = default;
};
