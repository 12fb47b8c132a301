#include "repositories/devices_repository.h"

#include <QDebug>

#include "core/services/api_service.h"
#include "core/services/request_cancel.h"
#include "core/services/server_refusal.h"
#include "records/errors/app_exception.h"
#include "records/errors/error_cause.h"
#include "records/models/position_list_reader.h"
#include "repositories/position_list_aside.h"
#include "repositories/record_list_pieces.h"

namespace {

using Positions = DevicesRepository::Positions;
using Outcome = Positions::Outcome;

// What a positions request came to, before its body is read.
std::optional<Outcome> failedOutcome(const ApiResponse& response) {
    if (response.hasStatus(401)) return Outcome::sessionLost;
    if (response.hasStatus(400)) return Outcome::refused;
    if (!response.hasStatus(200)) return Outcome::failed;
    return std::nullopt;
}

}  // namespace

QCoro::Task<DevicesRepository::DeviceList> DevicesRepository::getDevices() {
    // The body as it came, read once: a large fleet's list is tens of megabytes.
    const auto response = co_await api_->getBytes(QStringLiteral("/api/devices"));
    DeviceList list;
    if (!response.hasStatus(200)) {
        list.failed = true;
        list.sessionLost = response.hasStatus(401);
        list.why = response.statusCode ? QStringLiteral("HTTP %1").arg(*response.statusCode)
                                       : response.statusText;
        co_return list;
    }
    // A fleet's list is read record by record: its document would be several times its text.
    list.devices =
        recordListByPieces<DeviceModel>(response.bodyBytes, "Dispositivos", &list.leftOut);
    co_return list;
}

QCoro::Task<std::optional<PositionModel>> DevicesRepository::getPosition(qint64 positionId) {
    std::vector<qint64> ids{positionId};
    const Positions reply = co_await fetchPositions(std::move(ids));
    if (reply.outcome != Outcome::answered) co_return std::nullopt;
    for (const PositionModel& position : reply.positions) {
        if (position.id == positionId) co_return position;
    }
    qWarning().noquote() << QStringLiteral("no position %1 in the reply").arg(positionId);
    co_return std::nullopt;
}

QCoro::Task<DevicesRepository::Positions> DevicesRepository::fetchLatestPositions(
    std::shared_ptr<RequestCancel> cancel) {
    const auto api = api_;  // the client outlives the wait even if the repository goes
    auto response =
        co_await api->getBytes(QStringLiteral("/api/positions"), std::nullopt, std::move(cancel));
    Positions reply;
    if (const auto failed = failedOutcome(response)) {
        reply.outcome = *failed;
        co_return reply;
    }
    // Tens of thousands of positions take a while to read: a worker thread reads them.
    PositionListRead read = co_await readPositionListAside(std::move(response.bodyBytes));
    if (read.positions) {
        reply.outcome = Outcome::answered;
        reply.positions = std::move(*read.positions);
    } else {
        qWarning().noquote() << QStringLiteral("Posiciones ilegibles: ") + read.error;
    }
    co_return reply;
}

QCoro::Task<DevicesRepository::Positions> DevicesRepository::fetchPositions(
    std::vector<qint64> positionIds, std::shared_ptr<RequestCancel> cancel) {
    ApiService::Query query;
    query.reserve(qsizetype(positionIds.size()));
    for (qint64 id : positionIds) query.append({QStringLiteral("id"), QString::number(id)});
    const auto api = api_;
    const auto response = co_await api->getBytes(QStringLiteral("/api/positions"), std::move(query),
                                                 std::move(cancel));
    Positions reply;
    if (const auto failed = failedOutcome(response)) {
        reply.outcome = *failed;
        co_return reply;
    }
    // A hundred positions at most: read here.
    try {
        reply.positions = PositionListReader::read(response.bodyBytes);
        reply.outcome = Outcome::answered;
    } catch (const AppException& e) {
        qWarning().noquote() << QStringLiteral("Posiciones ilegibles: ") + e.toString();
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
