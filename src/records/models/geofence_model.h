#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "records/models/geofence_attributes.h"

// A named area kept on the server. Fields bear the names of their JSON keys and are read and
// written in this order. `area` is the polygon text (see records/utils/geofence_area.h).
struct GeofenceModel {
    using Attributes = GeofenceAttributes;

    qint64 id = 0;
    Attributes attributes;  // must be an object on reading; written as {}
    qint64 calendarId = 0;
    QString name;
    std::optional<QString> description;  // written as null when absent
    QString area;
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static GeofenceModel fromJson(const nlohmann::ordered_json& json);
    // The keys above in order, then the unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const GeofenceModel&) const = default;
};
