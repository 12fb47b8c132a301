#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The area of a geofence as the server stores it: "POLYGON ((lat lon, lat lon, ...))",
// "CIRCLE (lat lon, radius)" with latitude first and the radius in metres, or
// "LINESTRING (lat lon, lat lon, ...)": a corridor along two or more points.
class GeofenceArea {
public:
    // How far from its line a corridor reaches, in metres.
    static constexpr double kCorridorHalfWidth = 25.0;

    static std::optional<GeofenceArea> parse(const std::string& text);
    // A closed polygon ring written with the shortest round-trip numbers ("19.0").
    static std::string polygonText(const std::vector<std::pair<double, double>>& points);
    static std::string circleText(double latitude, double longitude, double radius);
    static std::string lineText(const std::vector<std::pair<double, double>>& points);
    static std::string number(double value);

    // Inside the polygon or the circle, or within kCorridorHalfWidth of the corridor's line.
    bool contains(double latitude, double longitude) const;
    bool isCircle() const { return m_kind == Kind::Circle; }
    bool isLine() const { return m_kind == Kind::Line; }
    // A polygon's ring (without the closing point) or a corridor's points.
    const std::vector<std::pair<double, double>>& ring() const { return m_ring; }

private:
    enum class Kind { Polygon, Circle, Line };

    Kind m_kind = Kind::Polygon;
    std::vector<std::pair<double, double>> m_ring;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_radius = 0;
};
