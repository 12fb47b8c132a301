#pragma once

#include <nlohmann/json.hpp>

// A geofence's attributes. This client keeps none of them: any JSON object reads, and the
// writer gives {}.
struct GeofenceAttributes {
    static GeofenceAttributes fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const GeofenceAttributes&) const = default;
};
