/*
 * Turns the notification endpoints into coroutines that return models: each sends its request
 * through api_, requires status 200 and reads the JSON body. A wrong status or an AppException
 * while reading becomes one fixed error for rules and another for types. Creating and updating
 * share readRule for the reply and mergeNotificators for the channel list.
 */
#include "modules/notifications/repositories/notifications_repository.h"

#include <QStringList>

#include "core/services/api_service.h"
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

NotificationModel readRule(const ApiResponse& response) {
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

QCoro::Task<NotificationModel> NotificationsRepository::createNotification(
    std::optional<QString> alarms, bool always, QString description, QString type) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["type"] = type.toStdString();
    body["description"] = description.toStdString();
    body["always"] = always;
    // With no earlier channels to merge, this gives "web,firebase".
    body["notificators"] = mergeNotificators(std::nullopt).toStdString();
    addAttributes(body, type, alarms);
    const auto response = co_await api_->post(QStringLiteral("/api/notifications"), body);
    co_return readRule(response);
}

QCoro::Task<NotificationModel> NotificationsRepository::updateNotification(
    std::optional<QString> alarms, bool always, QString description, NotificationModel rule,
    QString type) {
    // The server replaces the whole rule: what the form does not edit goes back as it was read.
    const bool alarm = type == QLatin1String("alarm");
    // The rule is the coroutine's own copy, so these changes do not reach the caller's rule and
    // the data stays alive across the co_await.
    rule.type = type;
    rule.description = description;
    rule.always = always;
    rule.notificators = mergeNotificators(rule.notificators);
    if (!alarm) rule.attributes.alarms.reset();
    // An "alarm" rule sent without an alarms text keeps the alarms it was read with.
    if (alarm && alarms) rule.attributes.alarms = alarms;
    nlohmann::ordered_json body = rule.toJson();
    // Removes the key itself, whatever toJson writes for an absent value. This relies on toJson
    // having put an object under "attributes", since erasing a key from another JSON type throws.
    if (!alarm) body["attributes"].erase("alarms");
    const auto response =
        co_await api_->put(QStringLiteral("/api/notifications/%1").arg(rule.id), body);
    co_return readRule(response);
}

// For example, " mail, ,web" splits into three parts, the blank one is dropped, and "firebase" is
// appended: "mail,web,firebase". Existing channels keep their order and their duplicates.
QString NotificationsRepository::mergeNotificators(const std::optional<QString>& notificators) {
    QStringList channels;
    for (const QString& part : notificators.value_or(QString()).split(u',')) {
        const QString channel = part.trimmed();
        if (!channel.isEmpty()) channels << channel;
    }
    // The comparison is case-sensitive, so "Web" does not count as "web" and the lower-case
    // channel is added beside it.
    for (const char* required : {kWebChannel, kPushChannel})
        if (!channels.contains(QLatin1String(required))) channels << QLatin1String(required);
    return channels.join(u',');
}
