/*
 * Does spherical trigonometry on coordinates given in degrees: angles are turned into radians for
 * the formulas and back before they are returned. A circle is built by asking destination for one
 * point per bearing, so its points all lie at the same great-circle distance from the centre.
 */
#include "map/geodesy.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kRadians = std::numbers::pi / 180.0;

// Shifts by 180 so that the range starts at 0, then shifts back: 190 becomes 370, then 10, then
// -170. fmod keeps the sign of its input, so -190 leaves -10 and needs the extra 360 to end at
// 170. An input of 180 comes out as -180.
double wrapLongitude(double degrees) {
    degrees = std::fmod(degrees + 180.0, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees - 180.0;
}
}  // namespace

QGeoCoordinate Geodesy::destination(const QGeoCoordinate& from, double degrees, double metres) {
    const double angular = metres / kEarthRadius;
    const double theta = degrees * kRadians;
    const double lat1 = from.latitude() * kRadians;
    const double lon1 = from.longitude() * kRadians;
    const double sinLat2 =
        std::sin(lat1) * std::cos(angular) + std::cos(lat1) * std::sin(angular) * std::cos(theta);
    // Rounding near a pole can push the sine just past 1, where asin would return NaN.
    const double lat2 = std::asin(std::clamp(sinLat2, -1.0, 1.0));
    const double lon2 = lon1 + std::atan2(std::sin(theta) * std::sin(angular) * std::cos(lat1),
                                          std::cos(angular) - std::sin(lat1) * std::sin(lat2));
    return QGeoCoordinate(lat2 / kRadians, wrapLongitude(lon2 / kRadians));
}

double Geodesy::distance(const QGeoCoordinate& a, const QGeoCoordinate& b) {
    const double lat1 = a.latitude() * kRadians;
    const double lat2 = b.latitude() * kRadians;
    const double dLat = lat2 - lat1;
    const double dLon = (b.longitude() - a.longitude()) * kRadians;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // For opposite points of the globe h can round to just above 1; the cap keeps asin defined.
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double Geodesy::bearing(const QGeoCoordinate& a, const QGeoCoordinate& b) {
    const double lat1 = a.latitude() * kRadians;
    const double lat2 = b.latitude() * kRadians;
    const double dLon = (b.longitude() - a.longitude()) * kRadians;
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x =
        std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double degrees = std::atan2(y, x) / kRadians;
    // atan2 gives -180..180, so due west arrives as -90 and leaves as 270.
    return degrees < 0 ? degrees + 360.0 : degrees;
}

QList<QGeoCoordinate> Geodesy::circle(const QGeoCoordinate& centre, double metres, int count) {
    QList<QGeoCoordinate> ring;
    // Fewer than three points enclose no area, so such a count also gives an empty ring.
    if (!centre.isValid() || !std::isfinite(metres) || !(metres > 0) || count < 3) return ring;
    ring.reserve(count);
    for (int i = 0; i < count; ++i) ring.append(destination(centre, 360.0 * i / count, metres));
    return ring;
}
