#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <optional>
#include <vector>

#include "records/models/device_model.h"
#include "records/models/position_model.h"

class ApiService;
class RequestCancel;

// The device requests of the device store.
class DevicesRepository {
public:
    explicit DevicesRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    // Every device of the user that could be read, and how many were left out because they
    // could not (each named on the console); an empty list when the server refuses or is
    // unreachable. A reply that is not a JSON list raises.
    struct DeviceList {
        std::vector<DeviceModel> devices;
        int leftOut = 0;
    };
    QCoro::Task<DeviceList> getDevices();
    // The position, or nothing (refused, empty, unreadable: the fault goes to the console).
    QCoro::Task<std::optional<PositionModel>> getPosition(qint64 positionId);

    // A last position as the fleet's load asks for it: the position, or nothing, and whether
    // the server no longer knows the session (401). `cancel` calls the request off.
    struct PositionReply {
        std::optional<PositionModel> position;
        bool sessionLost = false;
    };
    QCoro::Task<PositionReply> fetchPosition(qint64 positionId,
                                             std::shared_ptr<RequestCancel> cancel = {});
    // The updated device (grey until its next position). Every fault raises
    // "Error al actualizar dispositivo: " + its text.
    QCoro::Task<DeviceModel> updateDevice(qint64 id, nlohmann::ordered_json map);

private:
    std::shared_ptr<ApiService> api_;
};
