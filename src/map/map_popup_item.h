#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/map_point_item.h"

// A pop-up over a point of the map, a child of a MapView: what it shows are its children,
// drawn above the coordinate with their bottom centre `margin` pixels over it (the height of
// the marker it belongs to, say). It follows the camera like any MapPointItem, stays upright
// whatever the map's bearing, and sits above the map's other items unless given a `z`.
//
//   MapPopupItem { coordinate: stop.coordinate; margin: 40; width: card.width; height: card.height
//                  EventCard { id: card } }
class MapPopupItem : public MapPointItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
    static constexpr qreal kDefaultZ = 100;

    explicit MapPopupItem(QQuickItem* parent = nullptr);

    qreal margin() const { return margin_; }
    void setMargin(qreal m);

signals:
    void marginChanged();

private:
    qreal margin_ = 0;
};
