#pragma once

#include <nlohmann/json.hpp>
#include <string>

// A server account. Fields that a user update may change are kept as JSON values so
// that null stays null. An update replaces every one of them (the password only when given).
struct UserRecord {
    int id = 0;
    std::string email;
    std::string password;
    std::string name;
    nlohmann::ordered_json phone;
    nlohmann::ordered_json map;
    nlohmann::ordered_json coordinateFormat;
    nlohmann::ordered_json poiLayer;
    double latitude = 0;
    double longitude = 0;
    int zoom = 0;
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    bool twelveHourFormat = false;
    // Two-factor key (base32), or null.
    nlohmann::ordered_json totpKey;
    // Set by the server's administrator; the user cannot change them.
    bool administrator = false;
    bool readonly = false;
    bool deviceReadonly = false;
    bool limitCommands = false;
    bool disableReports = false;
    bool disabled = false;
};
