#include "map/map_point_item.h"

#include <QTransform>

#include "map/internal/map_bearing_transform.h"
#include "map/map_view.h"

MapPointItem::MapPointItem(QQuickItem* parent)
    : QQuickItem(parent),
      follower_(
          this, [this] { place(); }, MapViewFollower::Geometry::OwnGeometry) {
    connect(this, &QQuickItem::rotationChanged, this, &MapPointItem::place);
    connect(this, &QQuickItem::scaleChanged, this, &MapPointItem::place);
    connect(this, &QQuickItem::transformOriginChanged, this, &MapPointItem::place);
    follower_.attach();
}

void MapPointItem::setCoordinate(const QGeoCoordinate& c) {
    if (c == coordinate_ && c.isValid() == coordinate_.isValid()) return;
    coordinate_ = c;
    emit coordinateChanged();
    place();
}

void MapPointItem::setAnchorPoint(const QPointF& p) {
    if (p == anchorPoint_) return;
    anchorPoint_ = p;
    emit anchorPointChanged();
    place();
}

void MapPointItem::setFollowsMapBearing(bool on) {
    if (on == followsMapBearing_) return;
    followsMapBearing_ = on;
    if (on && !bearing_) {
        bearing_ = new MapBearingTransform(this);
        bearing_->appendToItem(this);
    }
    if (!on && bearing_) bearing_->set(0, {});
    emit followsMapBearingChanged();
    place();
}

void MapPointItem::setScreenOffset(QPointF offset) {
    if (offset == screenOffset_) return;
    screenOffset_ = offset;
    place();
}

void MapPointItem::componentComplete() {
    QQuickItem::componentComplete();
    follower_.attach();
    place();
}

void MapPointItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) follower_.attach();
}

void MapPointItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) place();
}

void MapPointItem::place() {
    MapView* view = map();
    if (!view || !coordinate_.isValid() || placing_) return;
    placing_ = true;
    const QPointF anchor(anchorPoint_.x() * width(), anchorPoint_.y() * height());
    if (bearing_ && followsMapBearing_) {
        // The anchor after the item's own rotation and scale, about which the map's bearing
        // turns it.
        const QPointF origin = transformOriginPoint();
        QTransform own;
        own.translate(origin.x(), origin.y());
        own.scale(scale(), scale());
        own.rotate(rotation());
        own.translate(-origin.x(), -origin.y());
        bearing_->set(view->bearing(), own.map(anchor));
    }
    // Where the anchor lands in the view with the item's rotation, scale, origin and the map's
    // bearing, relative to the item's position; the position is what puts it on the coordinate.
    const QPointF offset = mapToItem(view, anchor) - position();
    setPosition(view->coordinateToScreen(coordinate_) - offset + screenOffset_);
    placing_ = false;
}
