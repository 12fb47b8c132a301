/*
 * Holds one geofence as plain data, its area kept both as text and as a GeofenceArea shape.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "geofence_area.h"

struct GeofenceRecord {
    int id = 0;
    int ownerId = 0;
    std::string name;
    nlohmann::ordered_json description;
    std::string area;
    GeofenceArea shape;
    int calendarId = 0;
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
};
