#include "modules/notifications/repositories/notifications_repository.h"

#include <QStringList>

#include "core/services/api_service.h"
#include "core/services/server_refusal.h"
#include "data/errors/app_exception.h"

namespace {

AppException notificationsError() {
    return AppException(QStringLiteral("Error al obtener Notificaciones!!!"));
}

AppException typesError() {
    return AppException(QStringLiteral("Error al obtener Notificaciones Types!!!"));
}

void addAttributes(nlohmann::ordered_json& body, const QString& type,
                   const std::optional<QString>& alarms) {
    // The test is for an absent text, not an empty one: an "alarm" rule with an empty text still
    // sends "attributes".
    if (type != QLatin1String("alarm") || !alarms) return;
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    attributes["alarms"] = alarms->toStdString();
    body["attributes"] = std::move(attributes);
}

NotificationModel readRule(const ApiResponse& response, const QString& path) {
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    if (!response.hasStatus(200)) throw notificationsError();
    try {
        return NotificationModel::fromJson(response.body);
    } catch (const AppException&) {
        throw notificationsError();
    }
}

}  // namespace

QCoro::Task<std::vector<NotificationModel>> NotificationsRepository::getNotifications(
    qint64 userId) {
    // The server also takes "all", "deviceId", "groupId" and "refresh"; none is sent.
    const ApiService::Query query{{QStringLiteral("userId"), QString::number(userId)}};
    const auto response = co_await api_->get(QStringLiteral("/api/notifications"), query);
    // The array check comes before the loop because a JSON null iterates zero times and would pass
    // for an empty list, while an object would have its values read as rules.
    if (!response.hasStatus(200) || !response.body.is_array()) throw notificationsError();
    std::vector<NotificationModel> rules;
    try {
        // One unreadable rule fails the whole list.
        for (const auto& item : response.body) rules.push_back(NotificationModel::fromJson(item));
    } catch (const AppException&) {
        throw notificationsError();
    }
    co_return rules;
}

QCoro::Task<std::vector<NotificationTypesModel>> NotificationsRepository::getNotificationTypes() {
    const auto response = co_await api_->get(QStringLiteral("/api/notifications/types"));
    if (!response.hasStatus(200) || !response.body.is_array()) throw typesError();
    std::vector<NotificationTypesModel> types;
    try {
        // One unreadable type fails the whole list, as with the rules.
        for (const auto& item : response.body)
            types.push_back(NotificationTypesModel::fromJson(item));
    } catch (const AppException&) {
        throw typesError();
    }
    co_return types;
}

QCoro::Task<QStringList> NotificationsRepository::getNotificators() {
    const auto response = co_await api_->get(QStringLiteral("/api/notifications/notificators"));
    const AppException failed(QStringLiteral("Error al obtener los canales de notificación!!!"));
    if (!response.hasStatus(200) || !response.body.is_array()) throw failed;
    QStringList channels;
    try {
        for (const auto& item : response.body) {
            const QString type = NotificationTypesModel::fromJson(item).type.trimmed();
            if (!type.isEmpty() && !channels.contains(type)) channels << type;
        }
    } catch (const AppException&) {
        throw failed;
    }
    co_return channels;
}

QCoro::Task<std::vector<qint64>> NotificationsRepository::getRulesOfDevice(qint64 deviceId) {
    const ApiService::Query query{{QStringLiteral("deviceId"), QString::number(deviceId)}};
    const auto response = co_await api_->get(QStringLiteral("/api/notifications"), query);
    if (!response.hasStatus(200) || !response.body.is_array()) throw notificationsError();
    std::vector<qint64> ids;
    try {
        for (const auto& item : response.body) ids.push_back(NotificationModel::fromJson(item).id);
    } catch (const AppException&) {
        throw notificationsError();
    }
    co_return ids;
}

QCoro::Task<NotificationModel> NotificationsRepository::createNotification(
    std::optional<QString> alarms, bool always, QString description, QString type,
    QString notificators) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["type"] = type.toStdString();
    body["description"] = description.toStdString();
    body["always"] = always;
    body["notificators"] = notificators.toStdString();
    addAttributes(body, type, alarms);
    const QString path = QStringLiteral("/api/notifications");
    const auto response = co_await api_->post(path, body);
    co_return readRule(response, path);
}

QCoro::Task<NotificationModel> NotificationsRepository::updateNotification(
    std::optional<QString> alarms, bool always, QString description, NotificationModel rule,
    QString type, QString notificators) {
    // The server replaces the whole rule: what the form does not edit goes back as it was read.
    const bool alarm = type == QLatin1String("alarm");
    rule.type = type;
    rule.description = description;
    rule.always = always;
    rule.notificators = notificators;
    if (!alarm) rule.attributes.alarms.reset();
    if (alarm && alarms) rule.attributes.alarms = alarms;
    nlohmann::ordered_json body = rule.toJson();
    if (!alarm) body["attributes"].erase("alarms");
    const QString path = QStringLiteral("/api/notifications/%1").arg(rule.id);
    const auto response = co_await api_->put(path, body);
    co_return readRule(response, path);
}
