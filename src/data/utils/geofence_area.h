#pragma once

#include <QList>
#include <QString>

#include "data/utils/lat_lng.h"

// Conversions between a geofence's area text and map points. The area text is
// "POLYGON ((lat lon, lat lon, ..., lat lon))": points joined by ", ", latitude first, the
// ring closed by repeating the first point, numbers in formatShortest form.

// Area text to points: removes every "POLYGON ((" and "))", trims, splits at ", ", reads the
// first two blank-separated numbers of each piece, then drops the last point (the ring's
// closing point) when there are two or more. Text that is not in this form (another shape,
// other spacing, a piece that is not two numbers, non-finite numbers, a latitude outside
// -90..90 or a longitude outside -180..180, as in a ring written longitude first) gives no
// points at all.
QList<LatLng> parsePolygon(const QString& area);

// Points to area text; appends the first point when the last one differs from it (the
// caller's list is not changed). Throws AppException("El polígono debe tener al menos 3 puntos")
// unless the ring has 3 distinct vertices (a closing point, or a point repeated, counts once).
// Throws AppException("Coordenadas fuera de rango") for a point off the globe or not finite.
qsizetype distinctVertexCount(const QList<LatLng>& points);

// A latitude within -90..90 and a longitude within -180..180, both finite.
bool isOnGlobe(const LatLng& point);

// The number of distinct vertices of a ring (a closing point repeats the first and does not
// count).
QString convertPointsToStringArea(const QList<LatLng>& points);
