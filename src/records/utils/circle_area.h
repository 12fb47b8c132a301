#pragma once

#include "records/utils/lat_lng.h"

// A circular geofence area: its centre and its radius in metres.
struct CircleArea {
    LatLng centre;
    double radius = 0;

    bool operator==(const CircleArea&) const = default;
};
