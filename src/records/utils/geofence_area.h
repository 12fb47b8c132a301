#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "records/utils/circle_area.h"
#include "records/utils/lat_lng.h"

// Conversions between a geofence's area text and map points. The area texts are
// "POLYGON ((lat lon, lat lon, ..., lat lon))": points joined by ", ", latitude first, the
// ring closed by repeating the first point; "CIRCLE (lat lon, radius)": the centre, latitude
// first, and the radius in metres; "LINESTRING (lat lon, lat lon, ...)": a corridor along the
// points. Numbers are written in formatShortest form.

// Area text to points: removes every "POLYGON ((" and "))", trims, splits at ", ", reads the
// first two blank-separated numbers of each piece, then drops the last point (the ring's
// closing point) when there are two or more. Text that is not in this form (another shape,
// other spacing, a piece that is not two numbers, non-finite numbers, a latitude outside
// -90..90 or a longitude outside -180..180, as in a ring written longitude first) gives no
// points at all.
QList<LatLng> parsePolygon(const QString& area);

// Area text to a circle: "CIRCLE (lat lon, radius)" with outer blanks trimmed and exactly that
// spacing. Nothing for any other text: a missing or extra number, a number that is not a plain
// decimal, a centre off the globe (see isOnGlobe), a radius that is not finite or not above
// zero, anything after the closing parenthesis.
std::optional<CircleArea> parseCircle(const QString& area);

// Area text to a line's points: "LINESTRING (lat lon, lat lon, ...)" with outer blanks trimmed,
// points joined by ", ", two or more of them, each two numbers on the globe. Any other text
// gives no points.
QList<LatLng> parseLine(const QString& area);

// The number of distinct vertices of a ring (a closing point repeats the first and does not
// count).
qsizetype distinctVertexCount(const QList<LatLng>& points);

// A latitude within -90..90 and a longitude within -180..180, both finite.
bool isOnGlobe(const LatLng& point);

// Points to area text; appends the first point when the last one differs from it (the
// caller's list is not changed). Throws AppException("El polígono debe tener al menos 3 puntos")
// unless the ring has 3 distinct vertices (a closing point, or a point repeated, counts once).
// Throws AppException("Coordenadas fuera de rango") for a point off the globe or not finite.
QString convertPointsToStringArea(const QList<LatLng>& points);

// A circle to area text, "CIRCLE (lat lon, radius)". Throws AppException("Coordenadas fuera de
// rango") for a centre off the globe or not finite, AppException("El radio debe ser mayor que
// cero") for a radius that is not finite or not above zero.
QString convertCircleToStringArea(const CircleArea& circle);
