#include "data/utils/geofence_area.h"

#include <QStringList>
#include <algorithm>

#include "data/errors/app_exception.h"
#include "data/utils/number_text.h"

namespace {
std::optional<double> number(QStringView text) {
    // A decimal number is ASCII; anything else is rejected by parseDecimal anyway.
    const QByteArray latin = text.toLatin1();
    return parseDecimal(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}
}  // namespace

QList<LatLng> parsePolygon(const QString& area) {
    QString body = area;
    body.remove(QStringLiteral("POLYGON (("));
    body.remove(QStringLiteral("))"));
    body = body.trimmed();

    QList<LatLng> points;
    const QStringList pieces = body.split(QStringLiteral(", "));
    points.reserve(pieces.size());
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(' '));
        // An empty body still yields one empty piece, which has fewer than two parts and ends here
        // with no points.
        if (parts.size() < 2) return {};
        // Unlike areaPoint, this looks only at the first two parts, so a third number in a piece
        // is ignored.
        const auto latitude = number(parts[0]);
        const auto longitude = number(parts[1]);
        if (!latitude || !longitude) return {};
        const LatLng point{*latitude, *longitude};
        if (!isOnGlobe(point)) return {};
        points.append(point);
    }
    // The four pairs "0 0, 0 1, 1 1, 0 0" become three points; a lone point is kept.
    if (points.size() >= 2) points.removeLast();
    return points;
}

bool isOnGlobe(const LatLng& point) {
    // Written so that NaN fails both comparisons.
    return point.latitude >= -90 && point.latitude <= 90 && point.longitude >= -180 &&
           point.longitude <= 180;
}

// Compares each point with those kept so far, so the cost grows with the square of the count.
qsizetype distinctVertexCount(const QList<LatLng>& points) {
    QList<LatLng> seen;
    for (const LatLng& p : points)
        if (!seen.contains(p)) seen.append(p);
    return seen.size();
}

QString convertPointsToStringArea(const QList<LatLng>& points) {
    // This also rules out an empty list, which first() and last() below rely on.
    if (distinctVertexCount(points) < 3) {
        throw AppException(QStringLiteral("El polígono debe tener al menos 3 puntos"));
    }
    if (!std::all_of(points.begin(), points.end(), isOnGlobe))
        throw AppException(QStringLiteral("Coordenadas fuera de rango"));
    QList<LatLng> ring = points;
    const LatLng& first = points.first();
    const LatLng& last = points.last();
    if (first.latitude != last.latitude || first.longitude != last.longitude) ring.append(first);

    QString out = QStringLiteral("POLYGON ((");
    for (qsizetype i = 0; i < ring.size(); ++i) {
        if (i > 0) out += QStringLiteral(", ");
        out +=
            formatShortest(ring[i].latitude) + QLatin1Char(' ') + formatShortest(ring[i].longitude);
    }
    out += QStringLiteral("))");
    return out;
}
