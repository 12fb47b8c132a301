#include "data/repositories/permision_repository.h"

#include "core/services/api_service.h"
#include "core/services/server_refusal.h"
#include "data/errors/app_exception.h"

nlohmann::ordered_json PermisionRepository::Link::toJson() const {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // An empty optional leaves its key out of the body rather than writing null; a present 0 is
    // still written.
    const auto put = [&body](const char* key, const std::optional<qint64>& value) {
        if (value) body[key] = *value;
    };
    put("userId", userId);
    put("deviceId", deviceId);
    put("groupId", groupId);
    put("geofenceId", geofenceId);
    put("notificationId", notificationId);
    put("calendarId", calendarId);
    put("attributeId", attributeId);
    put("driverId", driverId);
    put("managedUserId", managedUserId);
    put("commandId", commandId);
    return body;
}

QCoro::Task<bool> PermisionRepository::createPermission(qint64 deviceId, qint64 geofenceId) {
    Link link;
    link.deviceId = deviceId;
    link.geofenceId = geofenceId;
    return send(QByteArrayLiteral("POST"), link);
}

QCoro::Task<bool> PermisionRepository::deletePermission(qint64 deviceId, qint64 geofenceId) {
    Link link;
    link.deviceId = deviceId;
    link.geofenceId = geofenceId;
    return send(QByteArrayLiteral("DELETE"), link);
}

QCoro::Task<bool> PermisionRepository::linkNotification(qint64 deviceId, qint64 notificationId) {
    Link link;
    link.deviceId = deviceId;
    link.notificationId = notificationId;
    return send(QByteArrayLiteral("POST"), link);
}

QCoro::Task<bool> PermisionRepository::unlinkNotification(qint64 deviceId, qint64 notificationId) {
    Link link;
    link.deviceId = deviceId;
    link.notificationId = notificationId;
    return send(QByteArrayLiteral("DELETE"), link);
}

QCoro::Task<bool> PermisionRepository::send(QByteArray method, Link link) {
    const QString path = QStringLiteral("/api/permissions");
    const auto response = co_await api_->request(path, method, link.toJson());
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    if (!response.hasStatus(204))
        throw AppException(QStringLiteral("Error al obtener Geocercas!!!"));
    co_return true;
}
