#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

#include "records/models/notification_attributes.h"

// A notification rule on the server. Fields bear the names of their JSON keys and are read
// and written in this order.
struct NotificationModel {
    using Attributes = NotificationAttributes;

    qint64 id = 0;
    Attributes attributes;
    std::optional<QString> description;  // written as null when absent
    qint64 calendarId = 0;
    bool always = false;
    QString type;  // a notification type key
    qint64 commandId = 0;
    QString notificators;  // comma-separated channel names
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static NotificationModel fromJson(const nlohmann::ordered_json& json);
    // The keys above in order, then the unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotificationModel&) const = default;
};
