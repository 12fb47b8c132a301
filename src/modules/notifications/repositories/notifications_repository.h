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
    // The push channel, and the channel whose events reach this client on the live socket:
    // every rule saved here is delivered through both.
    static constexpr auto kPushChannel = "firebase";
    static constexpr auto kWebChannel = "web";

    explicit NotificationsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<NotificationModel>> getNotifications(qint64 userId);
    QCoro::Task<std::vector<NotificationTypesModel>> getNotificationTypes();
    // Body: "type", "description", "always", "notificators" = "web,firebase", then, for an
    // "alarm" rule with an alarms text, "attributes" = {"alarms": text}.
    QCoro::Task<NotificationModel> createNotification(std::optional<QString> alarms, bool always,
                                                      QString description, QString type);
    // Body: the rule as read (NotificationModel::toJson, every key it does not model included)
    // with "type", "description", "always" and "notificators" (its channels merged) replaced.
    // In its attributes only "alarms" changes: set to the alarms text for an "alarm" rule that
    // has one, removed when the type is not "alarm".
    QCoro::Task<NotificationModel> updateNotification(std::optional<QString> alarms, bool always,
                                                      QString description, NotificationModel rule,
                                                      QString type);

    // The channels split at ",", trimmed, empty ones dropped, "web" then "firebase" added when
    // missing, joined with "," ("web" -> "web,firebase"; "firebase" -> "firebase,web"; absent
    // or empty -> "web,firebase").
    static QString mergeNotificators(const std::optional<QString>& notificators);

private:
    std::shared_ptr<ApiService> api_;
};
