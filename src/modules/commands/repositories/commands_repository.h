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
    // Sends one command. 200 and 201 are success; anything else raises
    // "Error al enviar el comando!!!".
    QCoro::Task<void> sendCommandToDevice(qint64 deviceId, QString type);

private:
    std::shared_ptr<ApiService> api_;
};
