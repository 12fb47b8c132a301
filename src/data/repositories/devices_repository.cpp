/*
 * Fetches devices and single positions, and updates devices, through the shared HTTP client. Each
 * method treats failure differently: the list falls back to empty on a refused request, a position
 * is optional, and an update throws.
 */
#include "data/repositories/devices_repository.h"

#include <QDebug>

#include "core/services/api_service.h"
#include "data/errors/app_exception.h"

QCoro::Task<std::vector<DeviceModel>> DevicesRepository::getDevices() {
    const auto response = co_await api_->get(QStringLiteral("/api/devices"));
    if (!response.hasStatus(200)) co_return std::vector<DeviceModel>{};
    // Parses the raw reply text, not the body that the client has already parsed.
    co_return deviceModelFromJson(response.bodyText.toUtf8());
}

QCoro::Task<std::optional<PositionModel>> DevicesRepository::getPosition(qint64 positionId) {
    const auto response =
        co_await api_->get(QStringLiteral("/api/positions?id=%1").arg(positionId));
    if (!response.hasStatus(200)) co_return std::nullopt;
    try {
        const auto& body = response.body;
        // front() on an empty array is undefined, so this test must come first. The exception only
        // leads to the log line below and does not leave the method.
        if (!body.is_array() || body.empty()) {
            throw AppException(QStringLiteral("no position %1 in the reply").arg(positionId));
        }
        co_return PositionModel::fromJson(body.front());
    } catch (const AppException& e) {
        qWarning().noquote() << e.toString();
    }
    co_return std::nullopt;
}

QCoro::Task<DeviceModel> DevicesRepository::updateDevice(qint64 id, nlohmann::ordered_json map) {
    const QString prefix = QStringLiteral("Error al actualizar dispositivo: ");
    try {
        const auto response = co_await api_->put(QStringLiteral("/api/devices/%1").arg(id), map);
        if (!response.hasStatus(200)) {
            // Caught just below, so a refused update gets the same prefix as an unreadable reply.
            throw AppException(QStringLiteral("Error al actualizar dispositivo"));
        }
        co_return DeviceModel::fromJson(response.body);
    } catch (const AppException& e) {
        throw AppException(prefix + e.toString());
    }
}
