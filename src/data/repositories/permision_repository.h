#pragma once

#include <qcoro/qcorotask.h>
#include <QtGlobal>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class ApiService;

// Permission links between a device and a geofence or a notification rule. A refusal (400)
// raises a ServerRefusal; every other failure (a status other than 204, no answer) raises
// "Error al obtener Geocercas!!!".
class PermisionRepository {
public:
    // The body of a permission request: only the keys that are given, always in this order.
    struct Link {
        std::optional<qint64> userId, deviceId, groupId, geofenceId, notificationId, calendarId,
            attributeId, driverId, managedUserId, commandId;
        nlohmann::ordered_json toJson() const;
    };

    explicit PermisionRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<bool> createPermission(qint64 deviceId, qint64 geofenceId);
    // DELETE with the same JSON body.
    QCoro::Task<bool> deletePermission(qint64 deviceId, qint64 geofenceId);
    // A rule that is not "always" notifies for the devices linked to it:
    // {"deviceId": ..., "notificationId": ...}.
    QCoro::Task<bool> linkNotification(qint64 deviceId, qint64 notificationId);
    QCoro::Task<bool> unlinkNotification(qint64 deviceId, qint64 notificationId);

private:
    QCoro::Task<bool> send(QByteArray method, Link link);

    std::shared_ptr<ApiService> api_;
};
