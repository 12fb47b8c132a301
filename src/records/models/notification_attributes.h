#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The attributes of a notification rule: the alarm kinds ("alarms", text or null) are read;
// other keys are kept as read. Written as {"alarms": value} (null when absent), then the other
// keys.
struct NotificationAttributes {
    std::optional<QString> alarms;
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static NotificationAttributes fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotificationAttributes&) const = default;
};
