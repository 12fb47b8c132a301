#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device_profile.h"
#include "device_record.h"
#include "device_timeline.h"
#include "group_catalog.h"
#include "settings.h"

class Store;

// The simulated devices: their fixed profiles, their timelines, the fields their owners
// edit and their live state. Positions are identified by device and time, so any
// position ever reported can be rebuilt from its id.
class Fleet {
public:
    using Json = nlohmann::ordered_json;

    struct Live {
        std::string status;
        std::optional<std::int64_t> lastReportMs;
        std::optional<std::int64_t> positionId;
        std::int64_t lastEmittedMs = 0;
        bool moving = false;
        std::set<int> insideGeofences;
        // Engine cut-off changes made by commands, in time order.
        std::vector<std::pair<std::int64_t, bool>> blockedChanges;
    };

    Fleet(const Settings& settings, Store& store, std::int64_t startMs);

    std::int64_t originMs() const { return m_originMs; }
    std::int64_t startMs() const { return m_startMs; }
    const Settings& settings() const { return m_settings; }
    int size() const { return static_cast<int>(m_profiles.size()); }
    bool exists(int deviceId) const { return deviceId >= 1 && deviceId <= size(); }
    // Whether the user owns the device (false for unknown devices).
    bool ownedBy(int deviceId, int userId) const;
    std::vector<int> devicesOf(int userId) const;

    const DeviceProfile& profile(int deviceId) const;
    const DeviceTimeline& timeline(int deviceId) const;
    DeviceRecord& record(int deviceId);
    Live& live(int deviceId);

    std::int64_t positionId(int deviceId, std::int64_t ms) const;
    // The device and time a position id stands for, if the id is well formed.
    std::optional<std::pair<int, std::int64_t>> decodePositionId(std::int64_t id) const;
    static std::int64_t eventId(std::int64_t positionId, const std::string& type, int geofenceId);

    bool blockedAt(int deviceId, std::int64_t ms) const;
    // The position of the device at ms as the device reported it.
    Json positionAt(int deviceId, std::int64_t ms, const std::optional<std::string>& alarm = {});
    Json positionOf(int deviceId, const DeviceSample& sample,
                    const std::optional<std::string>& alarm = {});
    // A position by id as the given user may see it, if the device reported it by nowMs.
    std::optional<Json> positionById(std::int64_t id, int userId, std::int64_t nowMs);
    void keepPosition(std::int64_t id, Json position);
    Json deviceJson(int deviceId) const;
    std::vector<std::string> commandTypes(int deviceId) const;
    // The accounts' device groups.
    const GroupCatalog& groups() const { return m_groups; }

private:
    std::int64_t serverDelay(int deviceId, std::int64_t ms) const;

    Settings m_settings;
    Store& m_store;
    std::int64_t m_startMs;
    std::int64_t m_originMs;
    std::vector<DeviceProfile> m_profiles;
    std::vector<std::unique_ptr<DeviceTimeline>> m_timelines;
    std::vector<DeviceRecord> m_records;
    std::vector<Live> m_live;
    GroupCatalog m_groups;
    std::map<std::int64_t, Json> m_keptPositions;
};
