#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "data/models/geofence_attributes.h"

// A named area kept on the server. Fields bear the names of their JSON keys and are read and
// written in this order. `area` is the polygon text (see core/utils/geofence_area.h).
struct GeofenceModel {
    using Attributes = GeofenceAttributes;

    qint64 id = 0;
    Attributes attributes;  // must be an object on reading; written as {}
    qint64 calendarId = 0;
    QString name;
    std::optional<QString> description;  // written as null when absent
    QString area;

    static GeofenceModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const GeofenceModel&) const = default;
};
