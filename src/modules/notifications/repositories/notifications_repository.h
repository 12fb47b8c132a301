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
    explicit NotificationsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<NotificationModel>> getNotifications(qint64 userId);
    QCoro::Task<std::vector<NotificationTypesModel>> getNotificationTypes();
    // The channels the server has enabled (GET /api/notifications/notificators), in its order.
    // Raises "Error al obtener los canales de notificación!!!".
    QCoro::Task<QStringList> getNotificators();
    // The ids of the rules linked to a device (GET /api/notifications?deviceId=...).
    QCoro::Task<std::vector<qint64>> getRulesOfDevice(qint64 deviceId);
    // Body: "type", "description", "always", "notificators" (as the form's channels give
    // them), then, for an "alarm" rule with an alarms text, "attributes" = {"alarms": text}.
    // A refusal (400) raises a ServerRefusal.
    QCoro::Task<NotificationModel> createNotification(std::optional<QString> alarms, bool always,
                                                      QString description, QString type,
                                                      QString notificators);
    // Body: the rule as read (NotificationModel::toJson, every key it does not model included)
    // with "type", "description", "always" and "notificators" replaced. In its attributes only
    // "alarms" changes: set to the alarms text for an "alarm" rule that has one, removed when
    // the type is not "alarm". A refusal (400) raises a ServerRefusal.
    QCoro::Task<NotificationModel> updateNotification(std::optional<QString> alarms, bool always,
                                                      QString description, NotificationModel rule,
                                                      QString type, QString notificators);

private:
    std::shared_ptr<ApiService> api_;
};
