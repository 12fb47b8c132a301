#include "modules/commands/repositories/commands_repository.h"

#include "core/services/api_service.h"
#include "core/services/server_refusal.h"
#include "data/errors/app_exception.h"

QCoro::Task<std::vector<CommandTypeModel>> CommandsRepository::getCommandsSuportedByDevice(
    qint64 deviceId) {
    ApiService::Query query;
    query.append({QString::fromLatin1("deviceId"), QString::number(deviceId)});
    const auto response = co_await api_->get(QString::fromLatin1("/api/commands/types"), query);
    if (!response.hasStatus(200)) {
        throw AppException(QStringLiteral("Error al obtener los comandos!!!"));
    }
    // Checked first because iterating a JSON object would visit its values as if they were list
    // elements.
    if (!response.body.is_array()) {
        throw AppException(QStringLiteral("Respuesta de comandos ilegible"));
    }
    std::vector<CommandTypeModel> types;
    types.reserve(response.body.size());
    // One unreadable element rejects the whole list; a partial one is not returned.
    try {
        for (const auto& element : response.body)
            types.push_back(CommandTypeModel::fromJson(element));
    } catch (const std::exception&) {
        throw AppException(QStringLiteral("Respuesta de comandos ilegible"));
    }
    co_return types;
}

namespace {
// ordered_json keeps insertion order, so deviceId is written before type.
nlohmann::ordered_json commandBody(qint64 deviceId, const QString& type) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["deviceId"] = deviceId;
    body["type"] = type.toStdString();
    return body;
}
}  // namespace

QCoro::Task<CommandsRepository::Sent> CommandsRepository::sendCommandToDevice(qint64 deviceId,
                                                                              QString type) {
    const QString path = QStringLiteral("/api/commands/send");
    const auto response = co_await api_->post(path, commandBody(deviceId, type));
    if (response.hasStatus(202)) co_return Sent::queued;
    if (response.hasStatus(200) || response.hasStatus(201)) co_return Sent::now;
    if (response.hasStatus(400)) throw ServerRefusal(response, path);
    throw AppException(QStringLiteral("Error al enviar el comando!!!"));
}
