#include "map/tile_reply.h"

void TileReply::finish(bool ok, QByteArray data, int httpStatus, bool fromCache) {
    if (finished_) return;
    finished_ = true;
    ok_ = ok;
    data_ = std::move(data);
    httpStatus_ = httpStatus;
    fromCache_ = fromCache;
    emit finished();
}
