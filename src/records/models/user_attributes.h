#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The attributes of a user account that this client keeps. They are carried back to the
// server unchanged; none is interpreted here. Other attribute keys are kept as read and
// written back after these.
struct UserAttributes {
    std::optional<QString> activeMapStyles;
    std::optional<QString> notificationTokens;
    std::optional<QString> positionItems;
    std::optional<QString> deviceSecondary;
    std::optional<QString> speedUnit;
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static UserAttributes fromJson(const nlohmann::ordered_json& json);
    // Only the present keys, in the order above; "notificationTokens" is also left out when it
    // is the text "null"; then the unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserAttributes&) const = default;
};
