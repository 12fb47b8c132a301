#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>

// Triangles of a map shape for the renderers that draw geometry (all but the software one):
// three points per triangle, in the units of the points given.
namespace ShapeTessellator {

// The inside of a simple polygon, by ear clipping. What a self-crossing ring leaves when no
// ear is found is closed with a fan.
QList<QPointF> fill(const QPolygonF& ring);

// A line of `width` with round caps and round joins: a quad per segment and a disc of
// `discSegments` triangles at every point. `closed` joins the last point to the first.
QList<QPointF> stroke(const QPolygonF& line, bool closed, double width, int discSegments = 12);

}  // namespace ShapeTessellator
