#include "modules/devices/controllers/position_loader.h"

#include <qcoro/qcorotask.h>
#include <QDebug>
#include <QMetaObject>
#include <QSet>
#include <algorithm>
#include <deque>

#include "core/services/request_cancel.h"
#include "repositories/devices_repository.h"

using Outcome = DevicesRepository::Positions::Outcome;

// One load, shared by its requests and the loader. The requests hold it, not the loader: one
// that resumes after the loader stopped (or went) finds `stopped` and ends.
struct PositionLoadState {
    enum class Phase { all, byId };

    std::shared_ptr<RequestCancel> cancel = std::make_shared<RequestCancel>();
    std::vector<PositionLoader::Wanted> wanted;
    PositionLoader::Needed needed;
    Phase phase = Phase::all;
    // The devices of the list not yet counted as done by the reply of every position.
    QSet<qint64> uncounted;
    // Asking by id: the next device of `wanted` to take, and the halves of refused requests,
    // asked before the rest.
    std::size_t next = 0;
    std::deque<std::vector<PositionLoader::Wanted>> retry;
    bool byIdTaken = false;              // a request by id was answered: the server takes that form
    std::vector<PositionModel> pending;  // positions not yet handed over, from `handedOver` on
    std::size_t handedOver = 0;
    int done = 0;
    int inFlight = 0;
    bool answeredAll = false;       // the reply of every position came and is in `pending`
    bool coveredElsewhere = false;  // every position came from elsewhere first: nothing to ask
    bool stopped = false;
    bool lost = false;
    bool liveOnly = false;
    bool abandoned = false;  // asking by id failed before any answer: the load ends
    bool finished = false;
    PositionLoader* owner = nullptr;  // cleared when the load stops

    void touched() {
        if (owner) owner->scheduleDelivery();
    }
    // Nothing more to ask for and nothing on the wire.
    bool asked() const {
        if (phase == Phase::all) return answeredAll || coveredElsewhere;
        return liveOnly || abandoned || (next >= wanted.size() && retry.empty() && inFlight == 0);
    }
    bool allHandedOver() const { return handedOver >= pending.size(); }
    void endLost() {
        // Nothing more is asked: what is on the wire is called off, and the loader says why.
        lost = true;
        stopped = true;
        touched();
        cancel->cancel();
    }
    // The next request by id: a refused one's half, or up to kIdsPerRequest devices that still
    // need their position (those that do not are done without a request).
    std::vector<PositionLoader::Wanted> takeRequest() {
        if (!retry.empty()) {
            auto half = std::move(retry.front());
            retry.pop_front();
            return half;
        }
        std::vector<PositionLoader::Wanted> ids;
        while (next < wanted.size() && ids.size() < PositionLoader::kIdsPerRequest) {
            const PositionLoader::Wanted& w = wanted[next++];
            if (needed && !needed(w.deviceId)) {
                ++done;
                continue;
            }
            ids.push_back(w);
        }
        return ids;
    }
};

namespace {

QCoro::Task<void> fetchById(std::shared_ptr<DevicesRepository> repository,
                            std::shared_ptr<PositionLoadState> load);

// Starts asking by id, `count` requests at a time.
void askById(const std::shared_ptr<DevicesRepository>& repository,
             const std::shared_ptr<PositionLoadState>& load, int count) {
    for (int i = 0; i < count; ++i) fetchById(repository, load);
}

// One of the requests by id that run side by side: takes the next ids, asks for them, keeps
// the answer, and so on until every device is through or the load stopped.
QCoro::Task<void> fetchById(std::shared_ptr<DevicesRepository> repository,
                            std::shared_ptr<PositionLoadState> load) {
    while (!load->stopped && !load->liveOnly && !load->abandoned) {
        std::vector<PositionLoader::Wanted> request = load->takeRequest();
        if (request.empty()) break;
        std::vector<qint64> ids;
        ids.reserve(request.size());
        for (const auto& w : request) ids.push_back(w.positionId);
        ++load->inFlight;
        DevicesRepository::Positions reply;
        try {
            reply = co_await repository->fetchPositions(std::move(ids), load->cancel);
        } catch (...) {
            // Counted as positions that could not be had, like any failed request.
        }
        --load->inFlight;
        if (load->stopped) co_return;
        switch (reply.outcome) {
            case Outcome::sessionLost:
                load->endLost();
                co_return;
            case Outcome::answered:
                load->done += int(request.size());
                for (auto& position : reply.positions) load->pending.push_back(std::move(position));
                if (!std::exchange(load->byIdTaken, true))
                    askById(repository, load, PositionLoader::kRequestsAtOnce - 1);
                break;
            case Outcome::refused:
                if (request.size() > 1) {
                    // One unknown id refuses them all: each half is asked again.
                    const auto middle = request.begin() + std::ptrdiff_t(request.size() / 2);
                    load->retry.emplace_front(std::make_move_iterator(middle),
                                              std::make_move_iterator(request.end()));
                    load->retry.emplace_front(std::make_move_iterator(request.begin()),
                                              std::make_move_iterator(middle));
                } else if (!load->byIdTaken) {
                    // Even one position is refused before any came that way: the server does
                    // not let this user ask for positions by id.
                    qInfo().noquote() << "Posiciones: el servidor no permite pedirlas; llegan "
                                         "por el canal en vivo";
                    load->liveOnly = true;
                } else {
                    ++load->done;  // an id the server does not know: that device has none
                }
                break;
            case Outcome::failed:
                load->done += int(request.size());
                if (!load->byIdTaken) {
                    // Neither way brought an answer (no answer, an error, a redirect elsewhere):
                    // the rest would fare no better, one request after another.
                    qWarning().noquote() << "Posiciones: el servidor no responde; la carga termina";
                    load->abandoned = true;
                }
                break;
        }
        load->touched();
    }
    load->touched();
}

// The load: every position in one request, or, when the server does not answer that, by id.
QCoro::Task<void> runLoad(std::shared_ptr<DevicesRepository> repository,
                          std::shared_ptr<PositionLoadState> load) {
    ++load->inFlight;
    DevicesRepository::Positions all;
    try {
        all = co_await repository->fetchLatestPositions(load->cancel);
    } catch (...) {
    }
    --load->inFlight;
    if (load->stopped || load->coveredElsewhere) co_return;
    if (all.outcome == Outcome::sessionLost) {
        load->endLost();
        co_return;
    }
    if (all.outcome == Outcome::answered) {
        load->pending = std::move(all.positions);
        load->answeredAll = true;
        load->touched();
        co_return;
    }
    qInfo().noquote() << "Posiciones: el servidor no dio la lista completa; se piden por id";
    load->phase = PositionLoadState::Phase::byId;
    load->uncounted.clear();
    // One request until the server has taken the form, then several at a time.
    askById(repository, load, 1);
    load->touched();
}

}  // namespace

PositionLoader::PositionLoader(std::shared_ptr<DevicesRepository> repository)
    : repository_(std::move(repository)) {}

PositionLoader::~PositionLoader() {
    stop();
}

void PositionLoader::start(std::vector<Wanted> wanted, Needed needed) {
    stop();
    auto load = std::make_shared<PositionLoadState>();
    load->wanted = std::move(wanted);
    load->needed = std::move(needed);
    load->uncounted.reserve(qsizetype(load->wanted.size()));
    for (const auto& w : load->wanted) load->uncounted.insert(w.deviceId);
    load->owner = this;
    state_ = load;
    if (load->wanted.empty()) {
        // Nothing to ask for: the load ends at the end of this turn.
        load->phase = PositionLoadState::Phase::byId;
        scheduleDelivery();
        return;
    }
    // The first request leaves at the next turn of the event loop, after what the caller asks
    // for next (sign-in's geofences): a server answers requests in turn, and the home screen
    // should not wait behind the fleet's positions.
    QMetaObject::invokeMethod(
        this,
        [this, load] {
            if (state_ == load && !load->stopped) runLoad(repository_, load);
        },
        Qt::QueuedConnection);
}

void PositionLoader::stop() {
    if (!state_) return;
    const auto load = std::move(state_);
    const bool wasRunning = !load->stopped && !load->finished;
    load->stopped = true;
    load->owner = nullptr;
    load->needed = nullptr;  // it asks the loader's owner, which may go now
    load->pending.clear();
    load->cancel->cancel();
    if (wasRunning) emit progressed();
}

void PositionLoader::cameElsewhere(qint64 deviceId) {
    const auto& load = state_;
    if (!load || load->stopped || load->finished || load->phase != PositionLoadState::Phase::all)
        return;
    if (!load->uncounted.remove(deviceId)) return;
    ++load->done;
    if (load->uncounted.isEmpty() && !load->answeredAll && !load->coveredElsewhere) {
        // Nothing is left to ask for: the request goes, and the load ends at this turn's end.
        load->coveredElsewhere = true;
        load->cancel->cancel();
    }
    scheduleDelivery();
}

bool PositionLoader::running() const {
    return state_ && !state_->stopped && !state_->finished;
}

int PositionLoader::done() const {
    return state_ ? state_->done : 0;
}

int PositionLoader::total() const {
    return state_ ? static_cast<int>(state_->wanted.size()) : 0;
}

int PositionLoader::inFlight() const {
    return state_ ? state_->inFlight : 0;
}

bool PositionLoader::liveOnly() const {
    return state_ && state_->liveOnly;
}

void PositionLoader::scheduleDelivery() {
    if (deliveryQueued_) return;
    deliveryQueued_ = true;
    // Queued on this object: a loader that goes first takes the call with it.
    QMetaObject::invokeMethod(this, &PositionLoader::deliver, Qt::QueuedConnection);
}

void PositionLoader::deliver() {
    deliveryQueued_ = false;
    const auto load = state_;
    if (!load) return;
    if (!load->allHandedOver()) {
        // At most a batch a turn: the rest goes at the next turn, after what else waits.
        const std::size_t end = std::min(load->pending.size(), load->handedOver + kBatch);
        std::vector<PositionModel> batch(
            std::make_move_iterator(load->pending.begin() + std::ptrdiff_t(load->handedOver)),
            std::make_move_iterator(load->pending.begin() + std::ptrdiff_t(end)));
        load->handedOver = end;
        if (load->allHandedOver()) {
            load->pending.clear();
            load->pending.shrink_to_fit();
            load->handedOver = 0;
        } else {
            scheduleDelivery();
        }
        if (load->phase == PositionLoadState::Phase::all) {
            for (const PositionModel& p : batch) load->done += load->uncounted.remove(p.deviceId);
        }
        emit arrived(batch);
        if (load != state_) return;  // stopped or started again by a receiver
    }
    if (load->lost) {
        load->owner = nullptr;
        state_.reset();
        emit progressed();
        emit sessionLost();
        return;
    }
    if (!load->finished && load->asked() && load->allHandedOver()) {
        load->finished = true;
        // Devices the answers left without a position are settled too.
        load->done = total();
        load->uncounted = {};
        emit progressed();
        emit finished();
        return;
    }
    emit progressed();
}
