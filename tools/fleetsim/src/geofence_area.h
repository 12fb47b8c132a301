#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The area of a geofence as the server stores it: "POLYGON ((lat lon, lat lon, ...))" or
// "CIRCLE (lat lon, radius)" with latitude first and the radius in metres.
class GeofenceArea {
public:
    static std::optional<GeofenceArea> parse(const std::string& text);
    // A closed polygon ring written with the shortest round-trip numbers ("19.0").
    static std::string polygonText(const std::vector<std::pair<double, double>>& points);
    static std::string circleText(double latitude, double longitude, double radius);
    static std::string number(double value);

    bool contains(double latitude, double longitude) const;
    bool isCircle() const { return m_circle; }
    const std::vector<std::pair<double, double>>& ring() const { return m_ring; }

private:
    bool m_circle = false;
    std::vector<std::pair<double, double>> m_ring;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_radius = 0;
};
