#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device_profile.h"

// The device groups of each account, as a tracking server keeps them: every account gets four
// regions, each holding the cities of the fleet that lie in it (two levels). A group names its
// parent in `groupId` (0 at the top). Devices start in their city's group, a few directly in
// their region's, and some in none.
class GroupCatalog {
public:
    using Json = nlohmann::ordered_json;

    struct Group {
        int id = 0;
        int ownerId = 0;
        std::string name;
        int parentId = 0;
        Json attributes = Json::object();
    };

    explicit GroupCatalog(const std::vector<int>& ownerIds);

    // The account's groups, parents before their children.
    std::vector<const Group*> groupsOf(int ownerId) const;
    // The group the device starts in, 0 for none.
    int initialGroup(const DeviceProfile& device) const;

    // {"id", "name", "groupId", "attributes"}.
    static Json json(const Group& group);

private:
    // The first id of an account's groups.
    int firstId(int ownerId) const;

    std::vector<int> m_owners;
    std::vector<Group> m_groups;
};
