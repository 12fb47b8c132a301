#pragma once

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "records/models/socket_model.h"

class DevicesController;

// The live channel's messages, merged into the device store in the order they came: devices,
// then positions, then events of one message before anything of the next. Most messages are
// small and merged at once. A large one (the last position of every device, which the server
// sends a new connection) is read on a worker thread, and its positions are merged a slice per
// turn of the event loop, so the screen keeps drawing while a fleet of tens of thousands comes
// in; the messages behind it wait their turn.
class LiveMessageQueue : public QObject {
    Q_OBJECT
public:
    // Messages from this size on are read aside.
    static constexpr qsizetype kReadAsideBytes = 1024 * 1024;
    // Positions merged in one turn.
    static constexpr std::size_t kSlice = 2000;
    using StoreLookup = std::function<std::shared_ptr<DevicesController>()>;

    explicit LiveMessageQueue(StoreLookup store, QObject* parent = nullptr);
    ~LiveMessageQueue() override;

    void push(QByteArray text);
    // Nothing waits to be read or merged.
    bool idle() const { return entries_.empty(); }

private:
    struct Entry {
        QByteArray text;
        std::optional<SocketModel> model;
        bool reading = false;
        bool devicesMerged = false;
        std::size_t positionsMerged = 0;
    };
    struct Read {
        std::optional<SocketModel> model;
        QString error;
    };
    static Read read(const QByteArray& text);
    void pump();
    void schedulePump();
    // Merges what is left of the front message, or as much as one turn takes; true when done.
    bool merge(Entry& entry, DevicesController& store);
    static void ignored(const QString& why);

    StoreLookup store_;
    std::deque<Entry> entries_;
    QFutureWatcher<Read> reader_;
    bool pumpQueued_ = false;
};
