#include <QString>
#include <algorithm>

#include "data/errors/app_exception.h"
#include "data/utils/geofence_area.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString area =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<LatLng> points = parsePolygon(area);
    try {
        const QString written = convertPointsToStringArea(points);
        // An open list of points is closed by the writer and opened again by the reader.
        if (!(points.first() == points.last()) && parsePolygon(written) != points)
            fuzzFailure("area text does not read back to the same points");
    } catch (const AppException&) {
        // The writer takes a ring of three distinct vertices or more (a ring cut to A, C, A is
        // no polygon), every one on the globe.
        if (distinctVertexCount(points) >= 3 &&
            std::all_of(points.begin(), points.end(), isOnGlobe))
            fuzzFailure("three or more distinct points on the globe refused");
    }
    return 0;
}
