#include "modules/devices/controllers/position_loader.h"

#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <algorithm>

#include "core/services/request_cancel.h"
#include "repositories/devices_repository.h"

// One load, shared by its fetch loops and the loader. The loops hold it, not the loader: a loop
// that resumes after the loader stopped (or went) finds `stopped` and ends.
struct PositionLoadState {
    std::shared_ptr<RequestCancel> cancel = std::make_shared<RequestCancel>();
    std::vector<PositionLoader::Wanted> wanted;
    std::size_t next = 0;
    PositionLoader::Needed needed;
    std::vector<PositionModel> pending;  // answers not yet handed over
    int done = 0;
    int inFlight = 0;
    bool stopped = false;
    bool lost = false;
    bool finished = false;
    PositionLoader* owner = nullptr;  // cleared when the load stops

    void touched() {
        if (owner) owner->scheduleDelivery();
    }
};

namespace {

// One of the load's `window` loops: takes the next device that still needs its position, asks
// for it, keeps the answer, and so on until the list is through or the load stopped.
QCoro::Task<void> fetchLoop(std::shared_ptr<DevicesRepository> repository,
                            std::shared_ptr<PositionLoadState> load) {
    while (!load->stopped && load->next < load->wanted.size()) {
        const PositionLoader::Wanted wanted = load->wanted[load->next++];
        if (load->needed && !load->needed(wanted.deviceId)) {
            ++load->done;
            load->touched();
            continue;
        }
        ++load->inFlight;
        DevicesRepository::PositionReply reply;
        try {
            reply = co_await repository->fetchPosition(wanted.positionId, load->cancel);
        } catch (...) {
            // Counted as a position that could not be had, like any failed request.
        }
        --load->inFlight;
        if (load->stopped) co_return;
        ++load->done;
        if (reply.sessionLost) {
            // Nothing more is asked: what is on the wire is called off, and the loader says why.
            load->lost = true;
            load->stopped = true;
            load->touched();
            load->cancel->cancel();
            co_return;
        }
        if (reply.position) load->pending.push_back(std::move(*reply.position));
        load->touched();
    }
}

}  // namespace

PositionLoader::PositionLoader(std::shared_ptr<DevicesRepository> repository, int window)
    : repository_(std::move(repository)), window_(std::max(1, window)) {}

PositionLoader::~PositionLoader() {
    stop();
}

void PositionLoader::start(std::vector<Wanted> wanted, Needed needed) {
    stop();
    auto load = std::make_shared<PositionLoadState>();
    load->wanted = std::move(wanted);
    load->needed = std::move(needed);
    load->owner = this;
    state_ = load;
    const auto loops = std::min<std::size_t>(window_, load->wanted.size());
    for (std::size_t i = 0; i < loops; ++i) fetchLoop(repository_, load);
    // A list whose every device is passed over (or an empty one) ends here too.
    scheduleDelivery();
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
    if (!load->pending.empty()) {
        std::vector<PositionModel> batch = std::move(load->pending);
        load->pending.clear();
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
    if (!load->finished && load->next >= load->wanted.size() && load->inFlight == 0) {
        load->finished = true;
        emit progressed();
        emit finished();
        return;
    }
    emit progressed();
}
