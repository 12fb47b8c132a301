#include "fleet.h"

#include <algorithm>

#include "category_catalog.h"
#include "fleet_generator.h"
#include "json_writer.h"
#include "random.h"
#include "store.h"

namespace {
constexpr std::int64_t kTimeBits = 32;
constexpr std::int64_t kTimeMask = (std::int64_t{1} << kTimeBits) - 1;

// The person to call about two devices in three (their driver or the desk), null for the rest.
nlohmann::ordered_json contactOf(int deviceId) {
    static const std::vector<std::string> people = {
        "José Martínez",  "María Hernández", "Ramón Núñez",    "Sofía Ibáñez",
        "Juan Pérez",     "Guadalupe López", "Andrés Muñoz",   "Lucía Gómez",
        "Héctor Sánchez", "Mónica Ríos",     "Raúl Domínguez", "Verónica Peña",
    };
    if (deviceId % 3 == 2) {
        return nullptr;
    }
    if (deviceId % 5 == 0) {
        return "Operaciones " + std::to_string(deviceId);
    }
    return people[static_cast<std::size_t>(deviceId) % people.size()];
}
}  // namespace

Fleet::Fleet(const Settings& settings, Store& store, std::int64_t startMs)
    : m_settings(settings),
      m_store(store),
      m_startMs(startMs),
      m_originMs(startMs - static_cast<std::int64_t>(settings.historyDays) * 86400000LL),
      m_groups(store.userIds()) {
    FleetGenerator::Options options;
    options.seed = settings.seed;
    options.deviceCount = settings.devices;
    options.owners = store.userIds();
    options.startMs = startMs;
    m_profiles = FleetGenerator::generate(options);

    m_timelines.reserve(m_profiles.size());
    m_records.reserve(m_profiles.size());
    m_live.resize(m_profiles.size());
    for (const auto& profile : m_profiles) {
        m_timelines.push_back(std::make_unique<DeviceTimeline>(profile, settings.seed, m_originMs));
        DeviceRecord record;
        record.name = profile.name;
        record.uniqueId = profile.uniqueId;
        record.phone = profile.phone.empty() ? Json(nullptr) : Json(profile.phone);
        record.model = profile.model;
        record.contact = contactOf(profile.id);
        record.groupId = m_groups.initialGroup(profile);
        record.category = profile.category.empty() ? Json(nullptr) : Json(profile.category);
        record.attributes = Json::object();
        if (profile.speedLimitKnots > 0) {
            record.attributes["speedLimit"] = profile.speedLimitKnots;
        }
        if (profile.vehicleTracker) {
            record.attributes["fuel.tankCapacity"] = 60 + (profile.id % 5) * 20;
        }
        if (profile.tracker == TrackerFamily::VehicleText) {
            // Set from the web client's form, which writes what was typed: a fraction here.
            record.attributes["fuelDropThreshold"] = 0.5;
            record.attributes["fuelIncreaseThreshold"] = 5;
        }
        if (profile.id % 4 == 0) {
            record.attributes["web.reportColor"] = "#1e88e5";
        }
        if (profile.id % 5 == 1) {
            record.attributes["decoder.timezone"] = "America/Mexico_City";
        }
        if (profile.id % 3 == 1) {
            // Attributes other clients keep and this server's own state of the device.
            record.attributes["driverUniqueId"] = "CHOFER-" + std::to_string(profile.id);
            record.attributes["maintenance"] = Json{{"nextServiceKm", 15000}, {"notes", nullptr}};
            record.overspeedState = true;
            record.overspeedTime = "2024-05-01T10:00:00.000+00:00";
            record.overspeedGeofenceId = 1;
        }
        m_records.push_back(record);
    }

    for (const auto& profile : m_profiles) {
        const DeviceTimeline& line = timeline(profile.id);
        Live& state = m_live[static_cast<std::size_t>(profile.id - 1)];
        state.status = line.statusAt(startMs);
        state.lastReportMs = line.lastReportAtOrBefore(startMs);
        if (state.lastReportMs) {
            state.positionId = positionId(profile.id, *state.lastReportMs);
            state.lastEmittedMs = *state.lastReportMs;
            const DeviceSample sample = line.sampleAt(*state.lastReportMs);
            state.moving =
                line.reportingAt(startMs) && sample.phase == DeviceSample::Phase::Driving;
        }
    }
}

bool Fleet::ownedBy(int deviceId, int userId) const {
    // exists() goes first because profile() would index outside the vector for an unknown id.
    return exists(deviceId) && profile(deviceId).ownerId == userId;
}

std::vector<int> Fleet::devicesOf(int userId) const {
    std::vector<int> ids;
    for (const auto& profile : m_profiles) {
        if (profile.ownerId == userId) {
            ids.push_back(profile.id);
        }
    }
    return ids;
}

const DeviceProfile& Fleet::profile(int deviceId) const {
    return m_profiles[static_cast<std::size_t>(deviceId - 1)];
}

const DeviceTimeline& Fleet::timeline(int deviceId) const {
    return *m_timelines[static_cast<std::size_t>(deviceId - 1)];
}

DeviceRecord& Fleet::record(int deviceId) {
    return m_records[static_cast<std::size_t>(deviceId - 1)];
}

Fleet::Live& Fleet::live(int deviceId) {
    return m_live[static_cast<std::size_t>(deviceId - 1)];
}

std::int64_t Fleet::positionId(int deviceId, std::int64_t ms) const {
    // The device id fills the bits above the low 32, and the milliseconds since the origin fill
    // those. Device 3 at 1000 ms after the origin gives 3 * 4294967296 + 1000 = 12884902888. The
    // time can be read back only while that offset is between 0 and 2^32 - 1 ms, about 49.7 days.
    return (static_cast<std::int64_t>(deviceId) << kTimeBits) | ((ms - m_originMs) & kTimeMask);
}

std::optional<std::pair<int, std::int64_t>> Fleet::decodePositionId(std::int64_t id) const {
    if (id <= 0) {
        return std::nullopt;
    }
    // A positive id has at most 31 bits left after the shift, so the cast to int keeps its value.
    const auto deviceId = static_cast<int>(id >> kTimeBits);
    if (!exists(deviceId)) {
        return std::nullopt;
    }
    return std::make_pair(deviceId, m_originMs + (id & kTimeMask));
}

// Built from the arguments alone, so an event worked out again gets the same id. Unlike a position
// id it cannot be decoded.
std::int64_t Fleet::eventId(std::int64_t positionId, const std::string& type, int geofenceId) {
    std::uint64_t typeHash = 0;
    for (unsigned char c : type) {
        typeHash = typeHash * 131 + c;
    }
    const std::uint64_t hash = Random::hash(
        {static_cast<std::uint64_t>(positionId), typeHash, static_cast<std::uint64_t>(geofenceId)});
    // 50 bits keep the id exact in any JSON reader.
    return static_cast<std::int64_t>(hash >> 14);
}

bool Fleet::blockedAt(int deviceId, std::int64_t ms) const {
    const auto& changes = m_live[static_cast<std::size_t>(deviceId - 1)].blockedChanges;
    // Starts from the profile's state and applies each change up to and including ms; the early
    // break relies on the time order. With false at first and changes (100, true) and (200,
    // false), the answer is true at 150 and false at 200.
    bool blocked = profile(deviceId).initiallyBlocked;
    for (const auto& [at, value] : changes) {
        if (at > ms) {
            break;
        }
        blocked = value;
    }
    return blocked;
}

std::int64_t Fleet::serverDelay(int deviceId, std::int64_t ms) const {
    // Between 50 and 899 ms, derived from device and time, so a position rebuilt later carries the
    // same server time.
    return 50 + static_cast<std::int64_t>(Random::hash({static_cast<std::uint64_t>(deviceId),
                                                        static_cast<std::uint64_t>(ms)}) %
                                          850);
}

Fleet::Json Fleet::positionAt(int deviceId, std::int64_t ms,
                              const std::optional<std::string>& alarm) {
    return positionOf(deviceId, timeline(deviceId).sampleAt(ms), alarm);
}

Fleet::Json Fleet::positionOf(int deviceId, const DeviceSample& sample,
                              const std::optional<std::string>& alarm) {
    const DeviceProfile& device = profile(deviceId);
    const std::int64_t ms = sample.ms;
    JsonWriter::PositionExtras extras;
    extras.id = positionId(deviceId, ms);
    extras.serverMs = ms + serverDelay(deviceId, ms);
    // Left unset for devices without engine commands, rather than reported as false.
    if (device.engineCommands) {
        extras.blocked = blockedAt(deviceId, ms);
    }
    extras.alarm = alarm;
    // An alarm given by the caller wins. Otherwise the timeline's marks around this instant supply
    // one, and the last alarm mark counts if there are several.
    if (!alarm) {
        for (const auto& mark : timeline(deviceId).marks(ms - 1, ms)) {
            if (mark.kind == DayPlan::MarkKind::Alarm) {
                extras.alarm = mark.alarm;
            }
        }
    }
    extras.geofenceIds =
        m_store.geofencesContaining(device.ownerId, sample.latitude, sample.longitude);
    return JsonWriter::position(device, sample, extras);
}

std::optional<Fleet::Json> Fleet::positionById(std::int64_t id, int userId, std::int64_t nowMs) {
    const auto decoded = decodePositionId(id);
    // Ownership is checked before the kept positions, so those too go only to the device's owner.
    if (!decoded || !ownedBy(decoded->first, userId)) {
        return std::nullopt;
    }
    const auto kept = m_keptPositions.find(id);
    // A kept position is returned as it was stored, without the time and reporting checks below.
    if (kept != m_keptPositions.end()) {
        return kept->second;
    }
    const auto [deviceId, ms] = *decoded;
    // A well-formed id can still name a time yet to come or one at which the device was silent.
    if (ms > nowMs || !timeline(deviceId).reportingAt(ms)) {
        return std::nullopt;
    }
    return positionAt(deviceId, ms);
}

void Fleet::keepPosition(std::int64_t id, Json position) {
    // Keeping the same id again replaces the earlier position.
    m_keptPositions[id] = std::move(position);
}

Fleet::Json Fleet::deviceJson(int deviceId) const {
    // Reads the vectors directly, because live() and record() are not const.
    const Live& state = m_live[static_cast<std::size_t>(deviceId - 1)];
    JsonWriter::DeviceLive live;
    live.status = state.status;
    live.lastUpdateMs = state.lastReportMs;
    live.positionId = state.positionId;
    live.moving = state.moving;
    return JsonWriter::device(profile(deviceId), m_records[static_cast<std::size_t>(deviceId - 1)],
                              live);
}

std::vector<std::string> Fleet::commandTypes(int deviceId) const {
    const DeviceProfile& device = profile(deviceId);
    // Tested before vehicleTracker, so a device with both flags gets the longer list.
    if (device.engineCommands) {
        return {"custom",         "engineStop",       "engineResume",
                "positionSingle", "positionPeriodic", "setTimezone"};
    }
    if (device.vehicleTracker) {
        return {"custom", "positionSingle", "positionPeriodic"};
    }
    return {"custom", "positionSingle"};
}
