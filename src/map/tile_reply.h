#pragma once

#include <QByteArray>
#include <QObject>

// One tile request of the tile cache. Owned by whoever asked; deleting it cancels the request
// (its network transfer is aborted and a late answer of the store is dropped).
class TileReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isFinished() const { return finished_; }
    // True when `data` holds the tile.
    bool isOk() const { return ok_; }
    const QByteArray& data() const { return data_; }
    // The HTTP status of the network answer, 0 when there was none (served from the cache, or
    // no answer at all).
    int httpStatus() const { return httpStatus_; }
    bool fromCache() const { return fromCache_; }

    void finish(bool ok, QByteArray data, int httpStatus, bool fromCache);

signals:
    void finished();

private:
    bool finished_ = false;
    bool ok_ = false;
    bool fromCache_ = false;
    int httpStatus_ = 0;
    QByteArray data_;
};
