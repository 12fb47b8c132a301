#include <QString>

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
        if (points.size() >= 3) fuzzFailure("three or more points refused");
    }
    return 0;
}
