#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>
#include <vector>

#include "records/models/geofence_model.h"

class ApiService;

// Geofence requests. Every failure raises "Error al obtener Geocercas!!!".
class GeofenceRepository {
public:
    explicit GeofenceRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<GeofenceModel>> getGeofences(std::optional<qint64> deviceId,
                                                         std::optional<qint64> userId);
    QCoro::Task<GeofenceModel> createGeofence(QString name, QString area,
                                              std::optional<QString> description);
    // Body: the geofence as read and edited (GeofenceModel::toJson): the server replaces the
    // whole record, so its attributes, calendar and every key this client does not model go
    // back as they came.
    QCoro::Task<GeofenceModel> updateGeofence(GeofenceModel geofence);

private:
    std::shared_ptr<ApiService> api_;
};
