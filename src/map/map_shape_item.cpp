#include "map/map_shape_item.h"

MapShapeItem::MapShapeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    connect(this, &MapShapeItem::shapeChanged, this, [this] { update(); });
    attach();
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
    if (!map_) return out;
    out.reserve(points_.size());
    for (const auto& c : points_) out.append(map_->coordinateToScreen(c));
    return out;
}

void MapShapeItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged) attach();
}

void MapShapeItem::attach() {
    auto* view = qobject_cast<MapView*>(parentItem());
    if (view == map_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    map_ = view;
    if (!view) return;
    const auto follow = [this] {
        if (!map_) return;
        setPosition({0, 0});
        setSize(map_->size());
        update();
    };
    connections_ << connect(view, &MapView::cameraChanged, this, follow);
    follow();
}
