#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <vector>

#include "data/models/command_type_model.h"

class ApiService;

// The engine command requests of the command screen.
class CommandsRepository {
public:
    explicit CommandsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    // The command types the server offers for the device, in the order received. A refused
    // request or an unreadable reply raises.
    QCoro::Task<std::vector<CommandTypeModel>> getCommandsSuportedByDevice(qint64 deviceId);
    // How a sent command left: at once (200, 201), or queued by the server until the device
    // next connects (202).
    enum class Sent { now, queued };
    // Sends one command. 200, 201 and 202 are success; a refusal (400) raises a ServerRefusal,
    // anything else "Error al enviar el comando!!!".
    QCoro::Task<Sent> sendCommandToDevice(qint64 deviceId, QString type);

private:
    std::shared_ptr<ApiService> api_;
};
