#pragma once

#include <nlohmann/json.hpp>

// A geofence's attributes. This client reads none of them (a colour, a speed limit, ... set by
// other clients): any JSON object reads, and every key is written back as read.
struct GeofenceAttributes {
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static GeofenceAttributes fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const GeofenceAttributes&) const = default;
};
