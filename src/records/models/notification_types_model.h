#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// One notification type the server offers: {"type": ...}.
struct NotificationTypesModel {
    QString type;

    static NotificationTypesModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotificationTypesModel&) const = default;
};
