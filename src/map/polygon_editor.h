#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QObject>

// Edits a polygon's point list, which it owns: give it the points (`points`, from C++ or QML),
// let the handles change them, read them back. Handles:
// - a vertex handle on every point: dragging moves the point, a long press removes it;
// - an edge handle at the midpoint of each pair of consecutive points: starting to drag it
//   inserts the midpoint between the two, which the drag then moves;
// - with more than two points, one more edge handle between the last and the first point:
//   its new point is appended after the last one.
// `pointsChanged` follows every change, the editor's own and setPoints alike.
class PolygonEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Invalid coordinates are dropped when set through the property.
    Q_PROPERTY(QList<QGeoCoordinate> points READ points WRITE setValidPoints NOTIFY pointsChanged)
public:
    struct EdgeHandle {
        QGeoCoordinate position;
        int insertIndex;  // where the new point goes (points.size() for the closing edge)
    };

    explicit PolygonEditor(QObject* parent = nullptr) : QObject(parent) {}
    explicit PolygonEditor(QList<QGeoCoordinate> points, QObject* parent = nullptr);

    const QList<QGeoCoordinate>& points() const { return points_; }
    void setPoints(const QList<QGeoCoordinate>& points);
    QList<EdgeHandle> edgeHandles() const;

    Q_INVOKABLE void moveVertex(int index, const QGeoCoordinate& to);
    Q_INVOKABLE void removeVertex(int index);
    // Inserts the midpoint of edge `edge` (an index into edgeHandles()); returns the new
    // point's index, which a drag then moves, or -1.
    Q_INVOKABLE int insertAtEdge(int edge);

    static QGeoCoordinate midpoint(const QGeoCoordinate& a, const QGeoCoordinate& b);

signals:
    void pointsChanged();

private:
    void setValidPoints(const QList<QGeoCoordinate>& points);

    QList<QGeoCoordinate> points_;
};
