#include "modules/websocket/live_message_queue.h"

#include <QDebug>
#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "modules/devices/controllers/devices_controller.h"
#include "records/errors/app_exception.h"

LiveMessageQueue::LiveMessageQueue(StoreLookup store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    connect(&reader_, &QFutureWatcher<Read>::finished, this, &LiveMessageQueue::pump);
}

// A message still being read is left to finish on its own; its result goes nowhere.
LiveMessageQueue::~LiveMessageQueue() = default;

LiveMessageQueue::Read LiveMessageQueue::read(const QByteArray& text) {
    Read result;
    try {
        result.model = SocketModel::fromText(text);
    } catch (const AppException& e) {
        result.error = e.message();
    }
    return result;
}

void LiveMessageQueue::ignored(const QString& why) {
    qWarning().noquote() << QStringLiteral("Mensaje del canal en vivo ignorado: ") + why;
}

void LiveMessageQueue::push(QByteArray text) {
    entries_.push_back(Entry{std::move(text), std::nullopt});
    // Behind another message, it waits its turn; alone, it goes now.
    if (entries_.size() == 1) pump();
}

void LiveMessageQueue::schedulePump() {
    if (pumpQueued_) return;
    pumpQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pumpQueued_ = false;
            pump();
        },
        Qt::QueuedConnection);
}

void LiveMessageQueue::pump() {
    while (!entries_.empty()) {
        Entry& entry = entries_.front();
        if (!entry.model) {
            if (entry.reading) {
                if (!reader_.isFinished()) return;  // the watcher calls again
                // Moved out of the future, which would otherwise keep the whole message's
                // records until the next large message (result() copies them).
                Read done = reader_.future().takeResult();
                entry.reading = false;
                if (!done.model) {
                    ignored(done.error);
                    entries_.pop_front();
                    continue;
                }
                entry.model = std::move(done.model);
            } else if (entry.text.size() >= kReadAsideBytes) {
                entry.reading = true;
                reader_.setFuture(QtConcurrent::run(&LiveMessageQueue::read, entry.text));
                return;
            } else {
                Read done = read(entry.text);
                if (!done.model) {
                    ignored(done.error);
                    entries_.pop_front();
                    continue;
                }
                entry.model = std::move(done.model);
            }
            entry.text.clear();
        }
        const auto store = store_();
        if (!store) {
            entries_.clear();
            return;
        }
        if (!merge(entry, *store)) {
            schedulePump();
            return;
        }
        entries_.pop_front();
    }
}

bool LiveMessageQueue::merge(Entry& entry, DevicesController& store) {
    SocketModel& model = *entry.model;
    if (!entry.devicesMerged) {
        entry.devicesMerged = true;
        if (model.devices) store.updateDevices(std::move(*model.devices));
    }
    if (model.positions) {
        auto& positions = *model.positions;
        if (positions.size() <= kSlice && entry.positionsMerged == 0) {
            store.updatePositions(std::move(positions));
        } else {
            const std::size_t end = std::min(positions.size(), entry.positionsMerged + kSlice);
            std::vector<PositionModel> slice(
                std::make_move_iterator(positions.begin() + std::ptrdiff_t(entry.positionsMerged)),
                std::make_move_iterator(positions.begin() + std::ptrdiff_t(end)));
            entry.positionsMerged = end;
            store.updatePositions(std::move(slice));
            if (end < positions.size()) return false;
        }
        model.positions.reset();
    }
    if (model.events) {
        const auto events = *model.events;
        store.updateEvents(std::move(*model.events));
        for (const auto& event : events) {
            qInfo().noquote() << QStringLiteral("Evento: ") + event.type +
                                     QStringLiteral(" en dispositivo ") +
                                     QString::number(event.deviceId);
        }
        model.events.reset();
    }
    return true;
}
