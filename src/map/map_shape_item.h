#pragma once

#include <QColor>
#include <QFont>
#include <QGeoCoordinate>
#include <QList>
#include <QPointer>
#include <QQuickItem>

#include "map/internal/shape_geometry.h"
#include "map/map_view.h"
#include "map/map_view_follower.h"

// Base of the drawn shapes of a map (polylines, polygons): an item covering its MapView whose
// scene-graph nodes are built once per zoom level and moved with the camera by a transform.
// `path` is a list of coordinates. The points are projected once (ShapeGeometry) and
// simplified per integer zoom level, so that a long line draws only the points that show.
//
// Under the software renderer the shape is a painter path drawn through the camera's
// transform (ShapePaintNode); under the others, triangles with a flat colour
// (ShapeTessellator). A pan only changes a transform; a zoom inside one level changes the
// transform and the stroke's width in the level's units.
class MapShapeItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("base of MapPolyline and MapPolygon")
    Q_PROPERTY(QList<QGeoCoordinate> path READ path WRITE setPath NOTIFY shapeChanged)
public:
    explicit MapShapeItem(QQuickItem* parent = nullptr);

    QList<QGeoCoordinate> path() const { return path_; }
    void setPath(const QList<QGeoCoordinate>& p);
    void setCoordinates(const QList<QGeoCoordinate>& points) { setPath(points); }

    MapView* map() const { return follower_.map(); }
    // The path in this item's pixels (every point, unsimplified).
    QPolygonF screenPath() const;

signals:
    void shapeChanged();

protected:
    // How a subclass wants the shape drawn.
    struct Style {
        bool closed = false;
        QColor fill;  // closed shapes only
        QColor stroke;
        qreal strokeWidth = 0;
        QString label;  // drawn upright at the centroid of a closed shape
        QColor labelColor;
        QFont labelFont;
    };
    virtual Style style() const { return {}; }

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QList<QGeoCoordinate> path_;
    QList<QGeoCoordinate> points_;  // the valid ones
    ShapeGeometry geometry_;
    bool geometryDirty_ = true;
    bool closed_ = false;
    quint64 pathRevision_ = 1;
    quint64 styleRevision_ = 1;
    MapViewFollower follower_;
};
