#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geofence_record.h"
#include "notification_record.h"
#include "settings.h"
#include "user_record.h"

// Accounts, sessions, geofences, notification rules and device-geofence links, kept in
// memory for the life of the process.
class Store {
public:
    static constexpr const char* kCookieName = "JSESSIONID";

    explicit Store(const std::vector<Settings::Account>& accounts);

    std::vector<int> userIds() const;
    const UserRecord* user(int id) const;
    UserRecord* mutableUser(int id);
    const UserRecord* authenticate(const std::string& email, const std::string& password) const;
    bool emailTaken(const std::string& email, int exceptUserId) const;

    // Returns the cookie value (name=token) for a new session of the user.
    std::string openSession(int userId);
    // The user of the session named in a Cookie header, if that session is open.
    std::optional<int> sessionUser(const std::string& cookieHeader) const;
    void closeSession(const std::string& cookieHeader);
    // Ends every open session (as a server's session timeout does).
    void closeSessions();

    std::vector<const GeofenceRecord*> geofences(int ownerId) const;
    GeofenceRecord* geofence(int id);
    GeofenceRecord& addGeofence(GeofenceRecord record);
    std::vector<int> geofencesContaining(int ownerId, double latitude, double longitude) const;

    void link(int deviceId, int geofenceId);
    void unlink(int deviceId, int geofenceId);
    bool linked(int deviceId, int geofenceId) const;

    std::vector<const NotificationRecord*> notifications(int ownerId) const;
    NotificationRecord* notification(int id);
    NotificationRecord& addNotification(NotificationRecord record);
    static const std::vector<std::string>& notificationTypes();
    // A rule that is not "always" notifies only for the devices linked to it.
    void linkNotification(int deviceId, int notificationId);
    void unlinkNotification(int deviceId, int notificationId);
    bool notificationLinked(int deviceId, int notificationId) const;
    // The notification channels the server has enabled.
    void setChannels(std::vector<std::string> channels) { m_channels = std::move(channels); }
    const std::vector<std::string>& channels() const { return m_channels; }
    // Whether an event of the device reaches the live channel of its owner: a rule of the
    // owner of the event's type that has the web channel, is "always" or linked to the device,
    // and, for an alarm, names one of the event's kinds exactly. A matching rule that names a
    // channel the server has not enabled makes the server fail: nothing of the event goes out.
    bool notifiesOnWeb(int ownerId, int deviceId, const std::string& type,
                       const nlohmann::ordered_json& attributes) const;

private:
    static std::optional<std::string> sessionToken(const std::string& cookieHeader);

    std::vector<std::string> m_channels{"web", "mail", "command"};
    std::map<int, UserRecord> m_users;
    std::map<std::string, int> m_sessions;
    std::map<int, GeofenceRecord> m_geofences;
    std::map<int, std::vector<int>> m_geofencesByOwner;
    std::set<std::pair<int, int>> m_links;
    std::set<std::pair<int, int>> m_notificationLinks;
    std::map<int, NotificationRecord> m_notifications;
    int m_nextGeofenceId = 1;
    int m_nextNotificationId = 1;
};
