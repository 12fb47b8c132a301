#include "map/map_popup_item.h"

MapPopupItem::MapPopupItem(QQuickItem* parent) : MapPointItem(parent) {
    setAnchorPoint({0.5, 1.0});
    setZ(kDefaultZ);
}

void MapPopupItem::setMargin(qreal m) {
    if (m == margin_) return;
    margin_ = m;
    setScreenOffset({0, -m});
    emit marginChanged();
}
