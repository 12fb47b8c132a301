#pragma once

#include <QColor>
#include <QGeoCoordinate>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QVariantList>

#include "map/map_view.h"
#include "map/map_view_follower.h"

// Base of the drawn shapes of a map (polylines, polygons): a painted item covering its
// MapView that repaints when the camera moves. `path` is a list of coordinates.
class MapShapeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of MapPolyline and MapPolygon")
    Q_PROPERTY(QVariantList path READ path WRITE setPath NOTIFY shapeChanged)
public:
    explicit MapShapeItem(QQuickItem* parent = nullptr);

    QVariantList path() const { return path_; }
    void setPath(const QVariantList& p);
    void setCoordinates(const QList<QGeoCoordinate>& points);

    MapView* map() const { return follower_.map(); }
    // The path in this item's pixels.
    QPolygonF screenPath() const;

signals:
    void shapeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QVariantList path_;
    QList<QGeoCoordinate> points_;
    MapViewFollower follower_;
};
