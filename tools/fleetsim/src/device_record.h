#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The fields of a device that its owner may change. An update replaces all of them: a key the
// body leaves out is reset, as a tracking server does.
struct DeviceRecord {
    std::string name;
    std::string uniqueId;
    nlohmann::ordered_json phone;
    nlohmann::ordered_json model;
    nlohmann::ordered_json contact;
    nlohmann::ordered_json category;
    nlohmann::ordered_json expirationTime;
    bool disabled = false;
    int groupId = 0;
    int calendarId = 0;
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    // Kept by the server beside the fields above: "overspeedState", "overspeedTime" and
    // "overspeedGeofenceId".
    bool overspeedState = false;
    nlohmann::ordered_json overspeedTime;
    int overspeedGeofenceId = 0;
};
