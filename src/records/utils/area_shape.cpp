#include "records/utils/area_shape.h"

#include "records/utils/geofence_area.h"

AreaShape AreaShape::read(const QString& area) {
    AreaShape shape;
    if (QList<LatLng> ring = parsePolygon(area); ring.size() >= 3) {
        shape.kind = Kind::Polygon;
        shape.points = std::move(ring);
    } else if (const auto circle = parseCircle(area)) {
        shape.kind = Kind::Circle;
        shape.circle = *circle;
    } else if (QList<LatLng> line = parseLine(area); !line.isEmpty()) {
        shape.kind = Kind::Line;
        shape.points = std::move(line);
    }
    return shape;
}
