#pragma once

#include <QGeoCoordinate>
#include <QHash>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

class MapCamera;

// The points of a map shape, projected once to Web Mercator and kept per integer zoom level as
// pixels of that level, relative to the shape's first point and simplified so that no point
// of the simplified line lies further than kTolerance pixels from the original. The camera
// then moves and scales them with a transform (levelTransform), so that a pan or a zoom
// inside one level changes no point at all.
//
// Consecutive points are taken across the antimeridian the short way; the whole shape is
// drawn on the copy of the world nearest to the camera's centre.
class ShapeGeometry {
public:
    static constexpr double kTolerance = 0.5;
    // Levels of simplified points kept at once.
    static constexpr int kCachedLevels = 4;

    void setPoints(const QList<QGeoCoordinate>& points, bool closed);
    bool isEmpty() const { return world_.isEmpty(); }
    qsizetype size() const { return world_.size(); }
    bool isClosed() const { return closed_; }

    // The level whose points draw the camera's zoom: the next integer at or above it, so that
    // the transform only ever shrinks them (the tolerance stays under kTolerance on screen).
    static int levelFor(double zoom);

    // The simplified points at `level`, in that level's pixels relative to the first point.
    const QPolygonF& pointsAt(int level);
    // Their bounding box.
    QRectF boundsAt(int level);
    // Maps the points of `level` to the viewport's pixels of `camera`.
    QTransform levelTransform(const MapCamera& camera, int level) const;

    // Douglas-Peucker over a radial-distance pass, in the points' own units. A closed ring
    // keeps at least three points when it had them.
    static QPolygonF simplify(const QPolygonF& points, double tolerance, bool closed);

private:
    struct Level {
        QPolygonF points;
        QRectF bounds;
        quint64 used = 0;
    };
    Level& level(int z);

    QList<QPointF> world_;  // unwrapped: no jump of more than half the world between points
    bool closed_ = false;
    QHash<int, Level> levels_;
    quint64 useCounter_ = 0;
};
