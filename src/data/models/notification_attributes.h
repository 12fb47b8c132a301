#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The attributes of a notification rule: only the alarm kinds ("alarms", text or null); other
// keys are ignored. Written as {"alarms": value}, null when absent.
struct NotificationAttributes {
    std::optional<QString> alarms;

    static NotificationAttributes fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotificationAttributes&) const = default;
};
