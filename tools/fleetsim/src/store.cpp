#include "store.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

#include "city_catalog.h"

namespace {
// Strips spaces and tabs only; text made of nothing else becomes empty.
std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}
}  // namespace

Store::Store(const std::vector<Settings::Account>& accounts) {
    const City& capital = CityCatalog::all().front();
    int id = 1;
    for (const auto& account : accounts) {
        UserRecord user;
        user.id = id++;
        user.email = account.email;
        user.password = account.password;
        user.name = account.name;
        user.latitude = capital.latitude;
        user.longitude = capital.longitude;
        user.zoom = 5;
        user.attributes = {{"speedUnit", "kmh"},
                           {"timezone", "America/Mexico_City"},
                           {"activeMapStyles", "locationIqStreets,osm,carto"},
                           {"mapLiveRoutes", "selected"}};
        user.twelveHourFormat = true;
        if (!account.totpKey.empty()) user.totpKey = account.totpKey;
        user.administrator = account.administrator;
        user.readonly = account.readonly;
        user.deviceReadonly = account.deviceReadonly;
        user.limitCommands = account.limitCommands;
        user.disableReports = account.disableReports;
        user.disabled = account.disabled;
        m_users.emplace(user.id, user);
    }
}

std::vector<int> Store::userIds() const {
    std::vector<int> ids;
    for (const auto& [id, user] : m_users) {
        ids.push_back(id);
    }
    return ids;
}

const UserRecord* Store::user(int id) const {
    const auto found = m_users.find(id);
    return found == m_users.end() ? nullptr : &found->second;
}

UserRecord* Store::mutableUser(int id) {
    const auto found = m_users.find(id);
    return found == m_users.end() ? nullptr : &found->second;
}

void Store::closeSessions() {
    m_sessions.clear();
}

// Both values must match exactly, including case. If two accounts share them, the lower id wins,
// since the map is walked in id order.
const UserRecord* Store::authenticate(const std::string& email, const std::string& password) const {
    for (const auto& [id, user] : m_users) {
        if (user.email == email && user.password == password) {
            return &user;
        }
    }
    return nullptr;
}

// Leaving out exceptUserId lets a user save a profile with an unchanged address.
bool Store::emailTaken(const std::string& email, int exceptUserId) const {
    return std::any_of(m_users.begin(), m_users.end(), [&](const auto& entry) {
        return entry.first != exceptUserId && entry.second.email == email;
    });
}

// Draws 32 hex digits of 4 bits each, 128 bits in all, from the system generator. Sessions are
// keyed by token, so one user can have several open at once.
std::string Store::openSession(int userId) {
    static const char* hex = "0123456789ABCDEF";
    std::string token;
    for (int i = 0; i < 32; ++i) {
        token.push_back(hex[QRandomGenerator::system()->bounded(16)]);
    }
    m_sessions[token] = userId;
    return std::string(kCookieName) + "=" + token;
}

// Splits the header at ';' or ',' and returns the first item that starts with the cookie name.
// From "a=1; JSESSIONID=AB12" the second item, trimmed of its leading space, yields "AB12".
std::optional<std::string> Store::sessionToken(const std::string& cookieHeader) {
    const std::string prefix = std::string(kCookieName) + "=";
    std::string part;
    // The loop runs one step past the end so that the last item, which has no separator after it,
    // is examined too.
    for (std::size_t i = 0; i <= cookieHeader.size(); ++i) {
        if (i == cookieHeader.size() || cookieHeader[i] == ';' || cookieHeader[i] == ',') {
            const std::string item = trim(part);
            if (item.rfind(prefix, 0) == 0) {
                return item.substr(prefix.size());
            }
            part.clear();
        } else {
            part.push_back(cookieHeader[i]);
        }
    }
    return std::nullopt;
}

std::optional<int> Store::sessionUser(const std::string& cookieHeader) const {
    const auto token = sessionToken(cookieHeader);
    if (!token) {
        return std::nullopt;
    }
    const auto found = m_sessions.find(*token);
    // A token counts only while its user exists; openSession does not check the id it is given.
    if (found == m_sessions.end() || user(found->second) == nullptr) {
        return std::nullopt;
    }
    return found->second;
}

void Store::closeSession(const std::string& cookieHeader) {
    if (const auto token = sessionToken(cookieHeader)) {
        m_sessions.erase(*token);
    }
}

std::vector<const GeofenceRecord*> Store::geofences(int ownerId) const {
    std::vector<const GeofenceRecord*> result;
    const auto found = m_geofencesByOwner.find(ownerId);
    if (found != m_geofencesByOwner.end()) {
        for (int id : found->second) {
            // at() throws for an id missing from m_geofences, so an id must not stay in the owner
            // index without its record.
            result.push_back(&m_geofences.at(id));
        }
    }
    return result;
}

GeofenceRecord* Store::geofence(int id) {
    const auto found = m_geofences.find(id);
    return found == m_geofences.end() ? nullptr : &found->second;
}

// Any id in the incoming record is replaced. The owner index is filled from ownerId here only, so
// changing ownerId later through geofence() would not move the entry.
GeofenceRecord& Store::addGeofence(GeofenceRecord record) {
    record.id = m_nextGeofenceId++;
    m_geofencesByOwner[record.ownerId].push_back(record.id);
    return m_geofences.emplace(record.id, std::move(record)).first->second;
}

// Tests every geofence of the owner, whether linked to a device or not, and returns the matches in
// the order they were added.
std::vector<int> Store::geofencesContaining(int ownerId, double latitude, double longitude) const {
    std::vector<int> result;
    const auto found = m_geofencesByOwner.find(ownerId);
    if (found == m_geofencesByOwner.end()) {
        return result;
    }
    for (int id : found->second) {
        if (m_geofences.at(id).shape.contains(latitude, longitude)) {
            result.push_back(id);
        }
    }
    return result;
}

void Store::link(int deviceId, int geofenceId) {
    // The set keeps a pair once, so linking twice is harmless and a single unlink removes it.
    // Neither id is checked for existence.
    m_links.insert({deviceId, geofenceId});
}

void Store::unlink(int deviceId, int geofenceId) {
    m_links.erase({deviceId, geofenceId});
}

bool Store::linked(int deviceId, int geofenceId) const {
    return m_links.count({deviceId, geofenceId}) != 0;
}

std::vector<const NotificationRecord*> Store::notifications(int ownerId) const {
    std::vector<const NotificationRecord*> result;
    // Rules have no owner index, so this scans them all and returns matches by ascending id.
    for (const auto& [id, rule] : m_notifications) {
        if (rule.ownerId == ownerId) {
            result.push_back(&rule);
        }
    }
    return result;
}

NotificationRecord* Store::notification(int id) {
    const auto found = m_notifications.find(id);
    return found == m_notifications.end() ? nullptr : &found->second;
}

NotificationRecord& Store::addNotification(NotificationRecord record) {
    // Rules count separately from geofences, so a rule and a geofence can share an id.
    record.id = m_nextNotificationId++;
    return m_notifications.emplace(record.id, std::move(record)).first->second;
}

const std::vector<std::string>& Store::notificationTypes() {
    static const std::vector<std::string> types = {
        "commandResult",
        "deviceOnline",
        "deviceUnknown",
        "deviceOffline",
        "deviceInactive",
        "queuedCommandSent",
        "deviceMoving",
        "deviceStopped",
        "deviceOverspeed",
        "deviceFuelDrop",
        "deviceFuelIncrease",
        "geofenceEnter",
        "geofenceExit",
        "geofenceCrossed",
        "proximityEnter",
        "proximityExit",
        "unaccompaniedMotion",
        "alarm",
        "ignitionOn",
        "ignitionOff",
        "maintenance",
        "driverChanged",
        "media",
    };
    return types;
}

void Store::linkNotification(int deviceId, int notificationId) {
    m_notificationLinks.insert({deviceId, notificationId});
}

void Store::unlinkNotification(int deviceId, int notificationId) {
    m_notificationLinks.erase({deviceId, notificationId});
}

bool Store::notificationLinked(int deviceId, int notificationId) const {
    return m_notificationLinks.count({deviceId, notificationId}) != 0;
}

namespace {
// The items of a comma-separated text ("web,firebase", "sos,overspeed").
std::set<std::string> items(const std::string& text) {
    std::set<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) out.insert(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string textOf(const nlohmann::ordered_json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

bool Store::notifiesOnWeb(int ownerId, int deviceId, const std::string& type,
                          const nlohmann::ordered_json& attributes) const {
    bool web = false;
    for (const NotificationRecord* rule : notifications(ownerId)) {
        if (rule->type != type) continue;
        if (!rule->always && !notificationLinked(deviceId, rule->id)) continue;
        if (type == "alarm") {
            // A rule without kinds never fires; the kinds must match exactly.
            const auto wanted = items(textOf(rule->attributes, "alarms"));
            const auto raised = items(textOf(attributes, "alarm"));
            if (std::none_of(raised.begin(), raised.end(),
                             [&](const std::string& kind) { return wanted.count(kind) != 0; }))
                continue;
        }
        const auto channels = items(rule->notificators);
        for (const std::string& channel : channels) {
            if (std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end()) {
                // A channel the server has not enabled: the server fails while it notifies,
                // and nothing more of this event goes out.
                std::fprintf(stderr,
                             "fleetsim: notification %d: unknown notificator %s\n"
                             "    at NotificatorManager.getNotificator(notificators)\n"
                             "    at NotificationManager.updateEvents(notifications)\n",
                             rule->id, channel.c_str());
                return false;
            }
        }
        if (channels.count("web") != 0) web = true;
    }
    return web;
}
