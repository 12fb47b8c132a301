#include "map/map_polyline.h"

MapShapeItem::Style MapPolyline::style() const {
    Style s;
    s.stroke = color_;
    s.strokeWidth = strokeWidth_;
    return s;
}
