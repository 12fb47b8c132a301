#include "repositories/devices_repository.h"

#include <QDebug>

#include "core/services/api_service.h"
#include "core/services/request_cancel.h"
#include "core/services/server_refusal.h"
#include "records/errors/app_exception.h"
#include "records/errors/error_cause.h"
#include "records/utils/json_readers.h"

QCoro::Task<DevicesRepository::DeviceList> DevicesRepository::getDevices() {
    // The body as it came, read once: a large fleet's list is tens of megabytes.
    const auto response = co_await api_->getBytes(QStringLiteral("/api/devices"));
    DeviceList list;
    if (!response.hasStatus(200)) co_return list;
    list.devices = deviceModelFromJson(response.bodyBytes, &list.leftOut);
    co_return list;
}

QCoro::Task<std::optional<PositionModel>> DevicesRepository::getPosition(qint64 positionId) {
    const PositionReply reply = co_await fetchPosition(positionId);
    co_return reply.position;
}

QCoro::Task<DevicesRepository::PositionReply> DevicesRepository::fetchPosition(
    qint64 positionId, std::shared_ptr<RequestCancel> cancel) {
    // The body as it came, decoded once by the reader (no text copies on the way).
    const auto response = co_await api_->getBulk(
        QStringLiteral("/api/positions?id=%1").arg(positionId), std::move(cancel));
    PositionReply reply;
    reply.sessionLost = response.hasStatus(401);
    if (!response.hasStatus(200)) co_return reply;
    try {
        const json_read::Json body = json_read::parseText(response.bodyBytes);
        if (!body.is_array() || body.empty()) {
            throw AppException(QStringLiteral("no position %1 in the reply").arg(positionId));
        }
        reply.position = PositionModel::fromJson(body.front());
    } catch (const AppException& e) {
        qWarning().noquote() << e.toString();
    }
    co_return reply;
}

QCoro::Task<DeviceModel> DevicesRepository::updateDevice(qint64 id, nlohmann::ordered_json map) {
    const QString prefix = QStringLiteral("Error al actualizar dispositivo: ");
    const QString path = QStringLiteral("/api/devices/%1").arg(id);
    const auto response = co_await api_->put(path, map);
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    try {
        if (!response.hasStatus(200)) {
            throw AppException(QStringLiteral("Error al actualizar dispositivo"));
        }
        co_return DeviceModel::fromJson(response.body);
    } catch (const AppException& e) {
        throw AppException(prefix + errorText(e));
    }
}
