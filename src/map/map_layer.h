#pragma once

#include <QPointer>
#include <QQuickItem>

#include "map/map_view.h"
#include "map/map_view_follower.h"

// Base of the layers of a MapView: a child item that covers the map, reads its camera and is
// told when the camera or the size changes. A layer takes no input itself; what it draws or
// creates (markers, handles) may.
class MapLayer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("MapLayer is the base of the map's layers")
public:
    explicit MapLayer(QQuickItem* parent = nullptr);

    MapView* map() const { return follower_.map(); }

protected:
    // The camera, the size or the map changed.
    virtual void cameraChanged() { update(); }
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    MapViewFollower follower_;
};
