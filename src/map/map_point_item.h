#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QPointF>
#include <QQuickItem>

#include "map/map_view_follower.h"

class MapBearingTransform;

// One item on a coordinate of the map, a child of a MapView: what it shows are its children.
// `anchorPoint` is the point of the item, as fractions of its width and height, that sits on
// the coordinate ((0.5, 0.5), the centre, by default; (0.5, 1) for a pin's tip). The item's own
// `rotation` (degrees, clockwise) turns it about that point, so the anchor stays on the
// coordinate whatever the rotation, the item's size or the camera. It follows the view's pans,
// zooms and resizes. An invalid coordinate leaves the item where it is.
//
// With `followsMapBearing` the item also turns with the map (about the same point), so that a
// `rotation` given as a compass direction (a course: 0 north, clockwise) keeps pointing that
// way on a rotated map; without it the item stays as turned on screen (a label, a pin).
class MapPointItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QGeoCoordinate coordinate READ coordinate WRITE setCoordinate NOTIFY coordinateChanged)
    Q_PROPERTY(QPointF anchorPoint READ anchorPoint WRITE setAnchorPoint NOTIFY anchorPointChanged)
    Q_PROPERTY(bool followsMapBearing READ followsMapBearing WRITE setFollowsMapBearing NOTIFY
                   followsMapBearingChanged)
public:
    explicit MapPointItem(QQuickItem* parent = nullptr);

    QGeoCoordinate coordinate() const { return coordinate_; }
    void setCoordinate(const QGeoCoordinate& c);
    QPointF anchorPoint() const { return anchorPoint_; }
    void setAnchorPoint(const QPointF& p);
    bool followsMapBearing() const { return followsMapBearing_; }
    void setFollowsMapBearing(bool on);

    MapView* map() const { return follower_.map(); }

signals:
    void coordinateChanged();
    void anchorPointChanged();
    void followsMapBearingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

    // Pixels added to where the anchor lands (a pop-up's gap above its point).
    void setScreenOffset(QPointF offset);

private:
    void place();

    MapViewFollower follower_;
    QGeoCoordinate coordinate_;
    QPointF anchorPoint_{0.5, 0.5};
    QPointF screenOffset_;
    bool followsMapBearing_ = false;
    MapBearingTransform* bearing_ = nullptr;
    bool placing_ = false;
};
