#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "records/models/position_model.h"

class DevicesRepository;
struct PositionLoadState;

// Loads the fleet's last positions after the device list.
//
// One request first: GET /api/positions with no query, the latest position of every device the
// user may see, read on a worker thread. When the server refuses it (or it fails), the
// positions are asked for by id, up to kIdsPerRequest a request and kRequestsAtOnce requests at
// a time, so that other requests (the geofences, a report) never wait behind many. A request by
// id that the server refuses is split in two until the id it does not know is found, since one
// unknown id refuses the whole request; when the first one alone is refused too, before any
// position came that way, the server refuses the form itself (a user without reports): the load
// ends there, `liveOnly`, and the positions come from the live channel alone.
//
// Answers are handed over in batches at the end of the event loop's turn (`arrived`), at most
// kBatch a turn, so a screen redraws once for many positions and keeps drawing while a fleet of
// tens of thousands comes in. Before a device is asked for by id, `needed(deviceId)` is asked: a
// device whose position came from elsewhere meanwhile (the live channel) is counted as done
// without a request.
//
// stop() (or destroying the loader) calls off what is on the wire at once; nothing arrives
// after it. A 401 answer means the server no longer knows the session: the load stops there and
// says so (`sessionLost`).
class PositionLoader : public QObject {
    Q_OBJECT
public:
    struct Wanted {
        qint64 deviceId = 0;
        qint64 positionId = 0;
    };
    using Needed = std::function<bool(qint64 deviceId)>;

    static constexpr std::size_t kIdsPerRequest = 100;
    static constexpr int kRequestsAtOnce = 4;
    static constexpr std::size_t kBatch = 2000;

    explicit PositionLoader(std::shared_ptr<DevicesRepository> repository);
    ~PositionLoader() override;

    // Starts a load of these devices' positions; a load still running is stopped first.
    void start(std::vector<Wanted> wanted, Needed needed);
    void stop();
    // A device's position came from elsewhere (the live channel). While every position is
    // asked for in one request, it counts as done; when every device's position came that way
    // before the reply, the request is called off and the load ends.
    void cameElsewhere(qint64 deviceId);

    bool running() const;
    // Devices whose position was merged or settled (none to be had, or not needed), and in all.
    int done() const;
    int total() const;
    int inFlight() const;
    // The server refused both ways of asking: the last load ended without positions, which come
    // from the live channel alone.
    bool liveOnly() const;

signals:
    // A batch of positions, in the order they came.
    void arrived(std::vector<PositionModel>& positions);
    // `done`, `running` or `liveOnly` moved (emitted with each batch, and at the end).
    void progressed();
    // The load ran to its end (also when it ended `liveOnly`); not emitted after stop().
    void finished();
    // The server answered 401: the load stopped.
    void sessionLost();

private:
    friend struct PositionLoadState;
    void scheduleDelivery();
    void deliver();

    std::shared_ptr<DevicesRepository> repository_;
    std::shared_ptr<PositionLoadState> state_;
    bool deliveryQueued_ = false;
};
