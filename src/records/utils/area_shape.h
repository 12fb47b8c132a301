#pragma once

#include <QList>
#include <QString>

#include "records/utils/circle_area.h"
#include "records/utils/lat_lng.h"

// A geofence's area text as read: a polygon (its ring without the closing point), a circle, a
// line (a corridor) or nothing readable. Only what the kind names is filled in.
class AreaShape {
public:
    enum class Kind { None, Polygon, Circle, Line };

    // Reads the text with parsePolygon, parseCircle and parseLine; a polygon needs three
    // points or more.
    static AreaShape read(const QString& area);

    Kind kind = Kind::None;
    QList<LatLng> points;  // Polygon and Line
    CircleArea circle;     // Circle

    bool operator==(const AreaShape&) const = default;
};
