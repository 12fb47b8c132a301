#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>

// A round click area: as an item's `containmentMask`, only points inside the disc inscribed in
// `width` x `height` (the item's own size) count as on the item, so the corners of a round
// picture's box let presses through to what lies below.
class DiscMask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal width MEMBER width_ NOTIFY sizeChanged)
    Q_PROPERTY(qreal height MEMBER height_ NOTIFY sizeChanged)
public:
    using QObject::QObject;

    Q_INVOKABLE bool contains(const QPointF& point) const;

signals:
    void sizeChanged();

private:
    qreal width_ = 0;
    qreal height_ = 0;
};
