#pragma once

// A map point in double-precision degrees.
struct LatLng {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const LatLng&) const = default;
};
