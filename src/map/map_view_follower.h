#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "map/map_view.h"

class QQuickItem;

// What every item drawn over a MapView shares: it finds the view among its parents, covers
// it, and is told when the camera or the view's size changes. The owner calls attach() when
// its parent may have changed.
class MapViewFollower {
public:
    // `changed` runs after the item was given the view's size, on every camera or size change.
    MapViewFollower(QQuickItem* item, std::function<void()> changed);
    ~MapViewFollower();
    MapViewFollower(const MapViewFollower&) = delete;
    MapViewFollower& operator=(const MapViewFollower&) = delete;

    void attach();
    MapView* map() const { return map_; }

private:
    void follow();

    QQuickItem* item_;
    std::function<void()> changed_;
    QPointer<MapView> map_;
    QList<QMetaObject::Connection> connections_;
};
