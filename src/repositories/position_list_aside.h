#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "records/models/position_model.h"

// A reply's JSON list of positions read on a worker thread by the streaming position reader,
// so that the window keeps drawing while tens of thousands of them are read: the positions, or
// nothing and the reader's error when the body is not a readable list. Only the bytes cross
// over; the list comes back whole.
struct PositionListRead {
    std::optional<std::vector<PositionModel>> positions;
    QString error;
};
QCoro::Task<PositionListRead> readPositionListAside(QByteArray body);
