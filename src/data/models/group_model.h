#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// A device group as the server keeps it: {"id", "name", "groupId", "attributes"}, where
// `groupId` names the parent group (0 at the top). Groups nest; a device's own `groupId` names
// its group. Only read: the attributes are not kept.
struct GroupModel {
    qint64 id = 0;
    QString name;
    qint64 groupId = 0;

    // id and name required; groupId absent or null reads as 0 (no parent).
    static GroupModel fromJson(const nlohmann::ordered_json& json);

    bool operator==(const GroupModel&) const = default;
};
