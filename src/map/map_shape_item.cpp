#include "map/map_shape_item.h"

MapShapeItem::MapShapeItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), follower_(this, [this] { update(); }) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    connect(this, &MapShapeItem::shapeChanged, this, [this] { update(); });
    follower_.attach();
}

void MapShapeItem::setPath(const QVariantList& p) {
    path_ = p;
    points_.clear();
    for (const auto& v : p) {
        const auto c = v.value<QGeoCoordinate>();
        if (c.isValid()) points_.append(c);
    }
    emit shapeChanged();
}

void MapShapeItem::setCoordinates(const QList<QGeoCoordinate>& points) {
    QVariantList list;
    for (const auto& c : points) list.append(QVariant::fromValue(c));
    setPath(list);
}

QPolygonF MapShapeItem::screenPath() const {
    QPolygonF out;
    MapView* map = follower_.map();
    if (!map) return out;
    out.reserve(points_.size());
    for (const auto& c : points_) out.append(map->coordinateToScreen(c));
    return out;
}

void MapShapeItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged) follower_.attach();
}
