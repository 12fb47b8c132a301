#pragma once

#include <QFont>

#include "map/map_shape_item.h"

// A filled polygon with a border (round joins) and an optional label drawn upright at its
// centroid.
class MapPolygon : public MapShapeItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER fill_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor borderColor MEMBER border_ NOTIFY shapeChanged)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth_ NOTIFY shapeChanged)
    Q_PROPERTY(QString label MEMBER label_ NOTIFY shapeChanged)
    Q_PROPERTY(QColor labelColor MEMBER labelColor_ NOTIFY shapeChanged)
    Q_PROPERTY(QFont labelFont MEMBER labelFont_ NOTIFY shapeChanged)
public:
    using MapShapeItem::MapShapeItem;

    // The area centroid of a polygon (the mean of its points when its area is zero).
    static QPointF centroid(const QPolygonF& polygon);

protected:
    Style style() const override;

private:
    QColor fill_ = QColor(0, 0, 255, 77);
    QColor border_ = Qt::blue;
    qreal borderWidth_ = 2;
    QString label_;
    QColor labelColor_ = Qt::black;
    QFont labelFont_;
};
