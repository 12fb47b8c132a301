#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "map/map_view.h"

class QQuickItem;

// What every item drawn over a MapView shares: it finds the view among its parents, covers
// it (unless told to keep its own size and place), and is told when the camera or the view's
// size changes. The owner calls attach() when its parent may have changed.
//
// The view knows its followers and lets them go at the start of its destructor, so map() is
// either a whole MapView or null: never the QQuickItem left while the view is torn down.
class MapViewFollower {
public:
    // `changed` runs after the item was given the view's size, on every camera or size change.
    enum class Geometry { CoverView, OwnGeometry };
    MapViewFollower(QQuickItem* item, std::function<void()> changed,
                    Geometry geometry = Geometry::CoverView);
    ~MapViewFollower();
    MapViewFollower(const MapViewFollower&) = delete;
    MapViewFollower& operator=(const MapViewFollower&) = delete;

    void attach();
    MapView* map() const { return map_; }

private:
    friend class MapView;
    void follow();
    // Stops following the current view, if any.
    void release();
    // Called by the view when it is being destroyed.
    void viewDestroyed();

    QQuickItem* item_;
    std::function<void()> changed_;
    Geometry geometry_;
    MapView* map_ = nullptr;
    QList<QMetaObject::Connection> connections_;
};
