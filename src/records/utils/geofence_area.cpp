#include "records/utils/geofence_area.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "records/errors/app_exception.h"
#include "records/utils/number_text.h"

namespace {
std::optional<double> number(QStringView text) {
    // A decimal number is ASCII; anything else is rejected by parseDecimal anyway.
    const QByteArray latin = text.toLatin1();
    return parseDecimal(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

// "lat lon": two numbers joined by one blank, on the globe.
std::optional<LatLng> areaPoint(QStringView text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0) return std::nullopt;
    const auto latitude = number(text.left(blank));
    const auto longitude = number(text.mid(blank + 1));
    if (!latitude || !longitude) return std::nullopt;
    const LatLng p{*latitude, *longitude};
    if (!isOnGlobe(p)) return std::nullopt;
    return p;
}

// The text between "<word> (" and the final ")", outer blanks trimmed first; nothing when the
// text does not have that form.
std::optional<QString> areaBody(const QString& area, QLatin1String word) {
    const QString text = area.trimmed();
    const QString open = QString(word) + QStringLiteral(" (");
    if (!text.startsWith(open) || !text.endsWith(QLatin1Char(')'))) return std::nullopt;
    return text.mid(open.size(), text.size() - open.size() - 1);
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
        if (parts.size() < 2) return {};
        const auto latitude = number(parts[0]);
        const auto longitude = number(parts[1]);
        if (!latitude || !longitude) return {};
        const LatLng point{*latitude, *longitude};
        if (!isOnGlobe(point)) return {};
        points.append(point);
    }
    if (points.size() >= 2) points.removeLast();
    return points;
}

std::optional<CircleArea> parseCircle(const QString& area) {
    const auto inside = areaBody(area, QLatin1String("CIRCLE"));
    if (!inside) return std::nullopt;
    const QStringList parts = inside->split(QStringLiteral(", "));
    if (parts.size() != 2) return std::nullopt;
    const auto centre = areaPoint(parts[0]);
    const auto radius = number(parts[1]);
    // Written so that NaN fails the comparison; parseDecimal gives no infinities.
    if (!centre || !radius || !(*radius > 0)) return std::nullopt;
    return CircleArea{*centre, *radius};
}

QList<LatLng> parseLine(const QString& area) {
    const auto inside = areaBody(area, QLatin1String("LINESTRING"));
    if (!inside) return {};
    QList<LatLng> points;
    for (const QString& piece : inside->split(QStringLiteral(", "))) {
        const auto p = areaPoint(piece);
        if (!p) return {};
        points.append(*p);
    }
    if (points.size() < 2) return {};
    return points;
}

bool isOnGlobe(const LatLng& point) {
    // Written so that NaN fails both comparisons.
    return point.latitude >= -90 && point.latitude <= 90 && point.longitude >= -180 &&
           point.longitude <= 180;
}

qsizetype distinctVertexCount(const QList<LatLng>& points) {
    QList<LatLng> seen;
    for (const LatLng& p : points)
        if (!seen.contains(p)) seen.append(p);
    return seen.size();
}

QString convertPointsToStringArea(const QList<LatLng>& points) {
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

QString convertCircleToStringArea(const CircleArea& circle) {
    if (!isOnGlobe(circle.centre)) throw AppException(QStringLiteral("Coordenadas fuera de rango"));
    if (!(circle.radius > 0) || !std::isfinite(circle.radius))
        throw AppException(QStringLiteral("El radio debe ser mayor que cero"));
    return QStringLiteral("CIRCLE (") + formatShortest(circle.centre.latitude) + QLatin1Char(' ') +
           formatShortest(circle.centre.longitude) + QStringLiteral(", ") +
           formatShortest(circle.radius) + QLatin1Char(')');
}
