#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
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

    // The device list as the store reads it: every device that could be read, how many were
    // left out because they could not (each named on the console), or why there is no list.
    // An empty list the server sent is a fleet without devices; a refusal or no answer is a
    // failure.
    struct DeviceList {
        std::vector<DeviceModel> devices;
        int leftOut = 0;
        bool failed = false;       // refused, unreachable or too slow: the list is not known
        bool sessionLost = false;  // 401: the server no longer knows the session
        QString why;               // the failure as the client saw it (for the console)
    };
    // A reply that is not a JSON list raises.
    QCoro::Task<DeviceList> getDevices();
    // The position, or nothing (refused, empty, unreadable: the fault goes to the console).
    QCoro::Task<std::optional<PositionModel>> getPosition(qint64 positionId);

    // Positions as the fleet's load asks for them.
    struct Positions {
        enum class Outcome {
            answered,     // the positions read from a 200
            refused,      // 400: the server refuses the request (a right, or an unknown id)
            failed,       // no answer, another status or an unreadable body
            sessionLost,  // 401
        };
        Outcome outcome = Outcome::failed;
        std::vector<PositionModel> positions;
    };
    // GET /api/positions with no query: the latest position of every device the user may see,
    // in one reply, read on a worker thread by the streaming position reader.
    QCoro::Task<Positions> fetchLatestPositions(std::shared_ptr<RequestCancel> cancel = {});
    // GET /api/positions?id=..&id=..: these positions (a server refuses the whole request when
    // one id is unknown). `cancel` calls the request off.
    QCoro::Task<Positions> fetchPositions(std::vector<qint64> positionIds,
                                          std::shared_ptr<RequestCancel> cancel = {});
    // The updated device (grey until its next position). Every fault raises
    // "Error al actualizar dispositivo: " + its text.
    QCoro::Task<DeviceModel> updateDevice(qint64 id, nlohmann::ordered_json map);

private:
    std::shared_ptr<ApiService> api_;
};
