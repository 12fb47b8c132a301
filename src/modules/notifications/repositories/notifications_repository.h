#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/models/notification_model.h"
#include "data/models/notification_types_model.h"

class ApiService;

// The signed-in user's notification rules on the server. Every failure (refused, not
// answered, unreadable) raises "Error al obtener Notificaciones!!!", for the types
// "Error al obtener Notificaciones Types!!!".
class NotificationsRepository {
public:
    // The channel this client receives; every rule saved here is delivered through it.
    static constexpr auto kPushChannel = "firebase";

    explicit NotificationsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<NotificationModel>> getNotifications(qint64 userId);
    QCoro::Task<std::vector<NotificationTypesModel>> getNotificationTypes();
    // Body: "type", "description", "always", "notificators" = "firebase", then, for an "alarm"
    // rule with an alarms text, "attributes" = {"alarms": text}.
    QCoro::Task<NotificationModel> createNotification(std::optional<QString> alarms, bool always,
                                                      QString description, QString type);
    // Body: "id", "type", "description", "always", "notificators" (the rule's channels with
    // "firebase" added), then "attributes" as for a new rule.
    QCoro::Task<NotificationModel> updateNotification(std::optional<QString> alarms, bool always,
                                                      QString description, qint64 id, QString type,
                                                      std::optional<QString> notificators);

    // The channels split at ",", trimmed, empty ones dropped, "firebase" added when missing,
    // joined with "," ("web" -> "web,firebase"; absent or empty -> "firebase").
    static QString mergeNotificators(const std::optional<QString>& notificators);

private:
    std::shared_ptr<ApiService> api_;
};
