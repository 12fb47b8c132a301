#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <functional>

// Edits a polygon's point list in place. Handles:
// - a vertex handle on every point: dragging moves the point, a long press removes it;
// - an edge handle at the midpoint of each pair of consecutive points: starting to drag it
//   inserts the midpoint between the two, which the drag then moves;
// - with more than two points, one more edge handle between the last and the first point:
//   its new point is appended after the last one.
// `onChange` runs after every change. The list belongs to the caller and must outlive the
// editor.
class PolygonEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made in C++ over the caller's point list")
    Q_PROPERTY(QVariantList points READ pointsVariant NOTIFY changed)
    Q_PROPERTY(QVariantList edgeHandles READ edgeHandlesVariant NOTIFY changed)
public:
    struct EdgeHandle {
        QGeoCoordinate position;
        int insertIndex;  // where the new point goes (points.size() for the closing edge)
    };

    PolygonEditor(QList<QGeoCoordinate>& points, std::function<void()> onChange,
                  QObject* parent = nullptr);

    const QList<QGeoCoordinate>& points() const { return points_; }
    QList<EdgeHandle> edgeHandles() const;

    Q_INVOKABLE void moveVertex(int index, const QGeoCoordinate& to);
    Q_INVOKABLE void removeVertex(int index);
    // Inserts the midpoint of edge `edge` (an index into edgeHandles()); returns the new
    // point's index, which a drag then moves, or -1.
    Q_INVOKABLE int insertAtEdge(int edge);
    // Tells the editor that the caller changed the list itself.
    Q_INVOKABLE void refresh() { emit changed(); }

    static QGeoCoordinate midpoint(const QGeoCoordinate& a, const QGeoCoordinate& b);

signals:
    void changed();

private:
    QVariantList pointsVariant() const;
    QVariantList edgeHandlesVariant() const;
    void notify();

    QList<QGeoCoordinate>& points_;
    std::function<void()> onChange_;
};
