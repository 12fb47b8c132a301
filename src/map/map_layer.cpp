#include "map/map_layer.h"

#include "map/map_view.h"

MapLayer::MapLayer(QQuickItem* parent)
    : QQuickItem(parent), follower_(this, [this] { cameraChanged(); }) {
    setAcceptedMouseButtons(Qt::NoButton);
    follower_.attach();
}

void MapLayer::componentComplete() {
    QQuickItem::componentComplete();
    follower_.attach();
}

void MapLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) follower_.attach();
}
