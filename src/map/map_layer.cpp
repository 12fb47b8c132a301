#include "map/map_layer.h"

#include "map/map_view.h"

MapLayer::MapLayer(QQuickItem* parent) : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    attachToParent();
}

void MapLayer::componentComplete() {
    QQuickItem::componentComplete();
    attachToParent();
}

void MapLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) attachToParent();
}

void MapLayer::attachToParent() {
    auto* view = qobject_cast<MapView*>(parentItem());
    if (view == map_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    map_ = view;
    if (!view) return;
    const auto follow = [this] {
        if (!map_) return;
        setSize(map_->size());
        cameraChanged();
    };
    connections_ << connect(view, &MapView::cameraChanged, this, follow);
    connections_ << connect(view, &QQuickItem::widthChanged, this, follow);
    connections_ << connect(view, &QQuickItem::heightChanged, this, follow);
    setPosition({0, 0});
    follow();
}
