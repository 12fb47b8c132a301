#pragma once

#include "map/map_shape_item.h"

// A line through the path's points, with round caps and joins.
class MapPolyline : public MapShapeItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY shapeChanged)
    Q_PROPERTY(qreal strokeWidth MEMBER strokeWidth_ NOTIFY shapeChanged)
public:
    using MapShapeItem::MapShapeItem;

protected:
    Style style() const override;

private:
    QColor color_ = Qt::blue;
    qreal strokeWidth_ = 4;
};
