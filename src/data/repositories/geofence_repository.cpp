#include "data/repositories/geofence_repository.h"

#include "core/services/api_service.h"
#include "core/services/server_refusal.h"
#include "data/errors/app_exception.h"

namespace {

AppException geofenceError() {
    return AppException(QStringLiteral("Error al obtener Geocercas!!!"));
}

nlohmann::ordered_json newGeofenceBody(const QString& name, const QString& area,
                                       const std::optional<QString>& description) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["name"] = name.toStdString();
    body["area"] = area.toStdString();
    // No description leaves the key out, while an empty one is sent as "".
    if (description) body["description"] = description->toStdString();
    return body;
}

}  // namespace

QCoro::Task<std::vector<GeofenceModel>> GeofenceRepository::getGeofences(
    std::optional<qint64> deviceId, std::optional<qint64> userId) {
    ApiService::Query query;
    // The filters are independent: user 7 and device 3 give userId=7 and then deviceId=3, and with
    // neither the query stays empty.
    if (userId) query.append({QStringLiteral("userId"), QString::number(*userId)});
    if (deviceId) query.append({QStringLiteral("deviceId"), QString::number(*deviceId)});
    const auto response = co_await api_->get(QStringLiteral("/api/geofences"), query);
    // The array test matters because looping over a JSON object would visit its values as if they
    // were geofences.
    if (!response.hasStatus(200) || !response.body.is_array()) throw geofenceError();
    std::vector<GeofenceModel> geofences;
    try {
        // One unreadable element fails the whole call, and the geofences already collected are
        // dropped.
        for (const auto& item : response.body) geofences.push_back(GeofenceModel::fromJson(item));
    } catch (const AppException&) {
        throw geofenceError();
    }
    co_return geofences;
}

QCoro::Task<GeofenceModel> GeofenceRepository::createGeofence(QString name, QString area,
                                                              std::optional<QString> description) {
    const auto response = co_await api_->post(QStringLiteral("/api/geofences"),
                                              newGeofenceBody(name, area, description));
    if (response.hasStatus(400)) throw ServerRefusal(response, QStringLiteral("/api/geofences"));
    if (!response.hasStatus(200)) throw geofenceError();
    try {
        co_return GeofenceModel::fromJson(response.body);
    } catch (const AppException&) {
        throw geofenceError();
    }
}

QCoro::Task<GeofenceModel> GeofenceRepository::updateGeofence(GeofenceModel geofence) {
    const QString path = QStringLiteral("/api/geofences/%1").arg(geofence.id);
    const auto response = co_await api_->put(path, geofence.toJson());
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    if (!response.hasStatus(200)) throw geofenceError();
    try {
        co_return GeofenceModel::fromJson(response.body);
    } catch (const AppException&) {
        throw geofenceError();
    }
}
