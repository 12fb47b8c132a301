/*
 * Plain values of one notification; its JSON members keep key insertion order, and attributes
 * starts as {} while description starts as null.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

struct NotificationRecord {
    int id = 0;
    int ownerId = 0;
    std::string type;
    nlohmann::ordered_json description;
    bool always = false;
    std::string notificators;
    int calendarId = 0;
    int commandId = 0;
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
};
