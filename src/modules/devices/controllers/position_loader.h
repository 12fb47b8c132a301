#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "records/models/position_model.h"

class DevicesRepository;
struct PositionLoadState;

// Loads the fleet's last positions after the device list, one request per position (the server
// has no bulk call), with at most `window` requests out at a time so that other requests (the
// geofences, a report) wait behind a few, not behind the whole fleet.
//
// Answers are handed over in batches: what arrived is merged at the end of the event loop's
// turn (`arrived`), so a screen redraws once for many positions. Before each request it asks
// `needed(deviceId)`: a device whose position came from elsewhere meanwhile (the live channel)
// is counted as done without a request.
//
// stop() (or destroying the loader) calls off what is queued and what is on the wire at once;
// nothing arrives after it. A 401 answer means the server no longer knows the session: the load
// stops there and says so (`sessionLost`).
class PositionLoader : public QObject {
    Q_OBJECT
public:
    struct Wanted {
        qint64 deviceId = 0;
        qint64 positionId = 0;
    };
    using Needed = std::function<bool(qint64 deviceId)>;

    PositionLoader(std::shared_ptr<DevicesRepository> repository, int window);
    ~PositionLoader() override;

    // Starts a load of these positions, in this order; a load still running is stopped first.
    void start(std::vector<Wanted> wanted, Needed needed);
    void stop();

    bool running() const;
    // Positions asked for or passed over so far (answered, failed or not needed), and in all.
    int done() const;
    int total() const;
    int inFlight() const;

signals:
    // A batch of answers, in the order they came.
    void arrived(std::vector<PositionModel>& positions);
    // `done` moved (emitted with each batch, and at the end).
    void progressed();
    // Every position was asked for and answered; not emitted after stop().
    void finished();
    // The server answered 401: the load stopped.
    void sessionLost();

private:
    friend struct PositionLoadState;
    void scheduleDelivery();
    void deliver();

    std::shared_ptr<DevicesRepository> repository_;
    int window_;
    std::shared_ptr<PositionLoadState> state_;
    bool deliveryQueued_ = false;
};
