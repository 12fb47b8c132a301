/*
 * Holds a polygon's vertices and emits pointsChanged() after each edit that takes effect. Edge
 * handles are computed afresh from the current points, so an edge number holds only until the next
 * change.
 */
#include "map/polygon_editor.h"

PolygonEditor::PolygonEditor(QList<QGeoCoordinate> points, QObject* parent)
    : QObject(parent), points_(std::move(points)) {}

void PolygonEditor::setPoints(const QList<QGeoCoordinate>& points) {
    // An equal list emits nothing, so writing the same points back cannot loop.
    if (points == points_) return;
    points_ = points;
    emit pointsChanged();
}

QGeoCoordinate PolygonEditor::midpoint(const QGeoCoordinate& a, const QGeoCoordinate& b) {
    return QGeoCoordinate((a.latitude() + b.latitude()) / 2.0,
                          (a.longitude() + b.longitude()) / 2.0);
}

QList<PolygonEditor::EdgeHandle> PolygonEditor::edgeHandles() const {
    QList<EdgeHandle> out;
    const int n = int(points_.size());
    for (int i = 0; i + 1 < n; ++i) out.append({midpoint(points_[i], points_[i + 1]), i + 1});
    // The closing edge inserts at the end: a triangle's handles insert at 1, 2 and 3. Two points
    // have one edge, so it is not offered twice.
    if (n > 2) out.append({midpoint(points_[n - 1], points_[0]), n});
    return out;
}

void PolygonEditor::moveVertex(int index, const QGeoCoordinate& to) {
    if (index < 0 || index >= points_.size() || !to.isValid()) return;
    points_[index] = to;
    emit pointsChanged();
}

void PolygonEditor::removeVertex(int index) {
    if (index < 0 || index >= points_.size()) return;
    points_.removeAt(index);
    emit pointsChanged();
}

// Returns the new vertex's index, or -1 when there is no such edge.
int PolygonEditor::insertAtEdge(int edge) {
    const auto handles = edgeHandles();
    if (edge < 0 || edge >= handles.size()) return -1;
    const auto& h = handles[edge];
    points_.insert(h.insertIndex, h.position);
    emit pointsChanged();
    return h.insertIndex;
}

void PolygonEditor::setValidPoints(const QList<QGeoCoordinate>& points) {
    QList<QGeoCoordinate> out;
    out.reserve(points.size());
    for (const auto& c : points)
        if (c.isValid()) out.append(c);
    setPoints(out);
}
