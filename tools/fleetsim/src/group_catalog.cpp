#include "group_catalog.h"

#include <algorithm>

#include "city_catalog.h"

namespace {
// The regions, in the order of their ids, and the region of each city of CityCatalog::all().
const std::vector<std::string> kRegions = {"Región Centro", "Región Norte", "Región Occidente",
                                           "Región Sureste"};
int regionOf(int city) {
    static const std::vector<int> regions = {0, 2, 1, 0, 0, 3, 1, 2, 3, 3};
    return regions[static_cast<std::size_t>(city) % regions.size()];
}
}  // namespace

GroupCatalog::GroupCatalog(const std::vector<int>& ownerIds) : m_owners(ownerIds) {
    const auto& cities = CityCatalog::all();
    for (int owner : m_owners) {
        const int first = firstId(owner);
        for (std::size_t r = 0; r < kRegions.size(); ++r) {
            Group region;
            region.id = first + static_cast<int>(r);
            region.ownerId = owner;
            region.name = kRegions[r];
            // What other clients keep on a group.
            if (r == 0) {
                region.attributes = {{"speedLimit", 43.2}};
            }
            m_groups.push_back(std::move(region));
        }
        for (std::size_t c = 0; c < cities.size(); ++c) {
            Group city;
            city.id = first + static_cast<int>(kRegions.size() + c);
            city.ownerId = owner;
            city.name = "Flota " + cities[c].name;
            city.parentId = first + regionOf(static_cast<int>(c));
            m_groups.push_back(std::move(city));
        }
    }
}

int GroupCatalog::firstId(int ownerId) const {
    const auto at = std::find(m_owners.begin(), m_owners.end(), ownerId);
    const int index = static_cast<int>(at - m_owners.begin());
    return 1 + index * static_cast<int>(kRegions.size() + CityCatalog::all().size());
}

std::vector<const GroupCatalog::Group*> GroupCatalog::groupsOf(int ownerId) const {
    std::vector<const Group*> out;
    for (const Group& group : m_groups) {
        if (group.ownerId == ownerId) {
            out.push_back(&group);
        }
    }
    return out;
}

int GroupCatalog::initialGroup(const DeviceProfile& device) const {
    if (std::find(m_owners.begin(), m_owners.end(), device.ownerId) == m_owners.end()) {
        return 0;
    }
    // Some devices belong to no group, a few straight to their region.
    if (device.id % 7 == 3) {
        return 0;
    }
    const int first = firstId(device.ownerId);
    if (device.id % 11 == 5) {
        return first + regionOf(device.city);
    }
    return first + static_cast<int>(kRegions.size()) + device.city;
}

GroupCatalog::Json GroupCatalog::json(const Group& group) {
    Json json;
    json["id"] = group.id;
    json["name"] = group.name;
    json["groupId"] = group.parentId;
    json["attributes"] = group.attributes;
    return json;
}
