#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The fields of a device that its owner may change.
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
};
