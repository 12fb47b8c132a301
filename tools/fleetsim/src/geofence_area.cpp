/*
 * Reads geofence areas from text, writes them back and tests whether a point lies inside. parse
 * accepts a polygon, a circle or a line and returns nothing for any other or malformed text, so
 * contains can rely on enough points and a positive radius. Points are latitude first, then
 * longitude, both in the text and in the pairs. Polygons and lines share m_ring, and the kind
 * decides how contains reads it.
 */
#include "geofence_area.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <regex>
#include <sstream>

#include "geo.h"

namespace {
std::optional<double> readNumber(const std::string& text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars does not accept a leading plus sign, so it is skipped here.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be a number, so "12m" fails. from_chars also reads "inf" and "nan",
    // which the last test turns away.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<double, double>> readPoint(const std::string& text) {
    std::istringstream stream(text);
    std::string lat;
    std::string lon;
    std::string extra;
    // Exactly two fields: a third one, such as a height, makes the point invalid.
    if (!(stream >> lat >> lon) || (stream >> extra)) {
        return std::nullopt;
    }
    const auto latitude = readNumber(lat);
    const auto longitude = readNumber(lon);
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180) {
        return std::nullopt;
    }
    return std::make_pair(*latitude, *longitude);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last piece is added even when empty, so "1 2," gives a second, empty piece. readPoint
    // refuses it, and a stray comma thus fails the whole area.
    parts.push_back(current);
    return parts;
}
}  // namespace

std::optional<GeofenceArea> GeofenceArea::parse(const std::string& text) {
    // The patterns are static because compiling a regex is slow. No parentheses are allowed within
    // the ring, so a polygon with holes does not match.
    static const std::regex polygon(R"(^\s*POLYGON\s*\(\(\s*([^()]*?)\s*\)\)\s*$)",
                                    std::regex::icase);
    static const std::regex circle(R"(^\s*CIRCLE\s*\(\s*([^(),]*?)\s*,\s*([^(),]*?)\s*\)\s*$)",
                                   std::regex::icase);
    static const std::regex line(R"(^\s*LINESTRING\s*\(\s*([^()]*?)\s*\)\s*$)", std::regex::icase);
    std::smatch match;
    GeofenceArea area;
    if (std::regex_match(text, match, polygon)) {
        for (const auto& piece : split(match[1].str(), ',')) {
            const auto point = readPoint(piece);
            if (!point) {
                return std::nullopt;
            }
            area.m_ring.push_back(*point);
        }
        // The closing point is dropped because contains joins the last point to the first itself:
        // a triangle written with 4 points is stored with 3. An unclosed ring is accepted too.
        if (area.m_ring.size() >= 2 && area.m_ring.front() == area.m_ring.back()) {
            area.m_ring.pop_back();
        }
        if (area.m_ring.size() < 3) {
            return std::nullopt;
        }
        return area;
    }
    if (std::regex_match(text, match, circle)) {
        const auto center = readPoint(match[1].str());
        const auto radius = readNumber(match[2].str());
        // A radius of zero is refused, as is a negative one.
        if (!center || !radius || *radius <= 0) {
            return std::nullopt;
        }
        area.m_kind = Kind::Circle;
        area.m_latitude = center->first;
        area.m_longitude = center->second;
        area.m_radius = *radius;
        return area;
    }
    if (std::regex_match(text, match, line)) {
        for (const auto& piece : split(match[1].str(), ',')) {
            const auto point = readPoint(piece);
            if (!point) {
                return std::nullopt;
            }
            area.m_ring.push_back(*point);
        }
        // One segment is the least a line can have; its ends may coincide, which contains allows
        // for.
        if (area.m_ring.size() < 2) {
            return std::nullopt;
        }
        area.m_kind = Kind::Line;
        return area;
    }
    return std::nullopt;
}

std::string GeofenceArea::number(double value) {
    char buffer[64];
    // Gives the shortest text that reads back as the same double, whatever the locale.
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? ptr : buffer);
    // Whole numbers get a decimal part, 25 becoming "25.0". A text with an exponent is left alone:
    // 100000 comes out as "1e+05", which readNumber accepts.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string GeofenceArea::polygonText(const std::vector<std::pair<double, double>>& points) {
    std::string text = "POLYGON ((";
    auto ring = points;
    // Closes the ring on a copy when the caller has not, the reverse of what parse removes. An
    // empty list is left empty and gives "POLYGON (())".
    if (!ring.empty() && ring.front() != ring.back()) {
        ring.push_back(ring.front());
    }
    for (std::size_t i = 0; i < ring.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += number(ring[i].first) + " " + number(ring[i].second);
    }
    return text + "))";
}

std::string GeofenceArea::circleText(double latitude, double longitude, double radius) {
    return "CIRCLE (" + number(latitude) + " " + number(longitude) + ", " + number(radius) + ")";
}

std::string GeofenceArea::lineText(const std::vector<std::pair<double, double>>& points) {
    std::string text = "LINESTRING (";
    // Unlike a polygon, the points are written as given, with no closing point.
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) {
            text += ", ";
        }
        text += number(points[i].first) + " " + number(points[i].second);
    }
    return text + ")";
}

bool GeofenceArea::contains(double latitude, double longitude) const {
    if (m_kind == Kind::Circle) {
        // A point exactly on the circle is inside.
        return Geo::distance(latitude, longitude, m_latitude, m_longitude) <= m_radius;
    }
    if (m_kind == Kind::Line) {
        // Distances on a local flat map around the point: each segment's ends in metres north
        // and east of it, and the nearest point of the segment to the origin.
        for (std::size_t i = 0; i + 1 < m_ring.size(); ++i) {
            double an = 0, ae = 0, bn = 0, be = 0;
            Geo::delta(latitude, longitude, m_ring[i].first, m_ring[i].second, an, ae);
            Geo::delta(latitude, longitude, m_ring[i + 1].first, m_ring[i + 1].second, bn, be);
            const double dn = bn - an;
            const double de = be - ae;
            const double length2 = dn * dn + de * de;
            const double t =
                length2 > 0 ? std::clamp(-(an * dn + ae * de) / length2, 0.0, 1.0) : 0.0;
            if (std::hypot(an + t * dn, ae + t * de) <= kCorridorHalfWidth) {
                return true;
            }
        }
        return false;
    }
    // Counts the edges crossed by a ray towards greater longitudes; an odd number means inside.
    // For the square from 0 to 10 and the point 5, 5, only the edge at longitude 10 is crossed, so
    // the result is true.
    bool inside = false;
    const std::size_t n = m_ring.size();
    // j trails i by one and starts at the last point, which makes the closing edge the first one
    // tested.
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double yi = m_ring[i].first;
        const double xi = m_ring[i].second;
        const double yj = m_ring[j].first;
        const double xj = m_ring[j].second;
        // Of two ends, exactly one must lie above the latitude. A corner at that latitude is thus
        // not counted twice for a passing ray, and edges of constant latitude are skipped, which
        // also keeps yj - yi from being zero in the division.
        if (((yi > latitude) != (yj > latitude)) &&
            (longitude < (xj - xi) * (latitude - yi) / (yj - yi) + xi)) {
            inside = !inside;
        }
    }
    return inside;
}
