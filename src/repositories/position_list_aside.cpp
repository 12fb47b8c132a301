#include "repositories/position_list_aside.h"

#include <qcoro/qcorofuture.h>
#include <QtConcurrent/QtConcurrentRun>
#include <memory>

#include "records/errors/app_exception.h"
#include "records/models/position_list_reader.h"

namespace {

// By pointer: a future's result is copied.
std::shared_ptr<PositionListRead> readList(const QByteArray& body) {
    auto read = std::make_shared<PositionListRead>();
    try {
        read->positions = PositionListReader::read(body);
    } catch (const AppException& e) {
        read->error = e.toString();
    }
    return read;
}

}  // namespace

QCoro::Task<PositionListRead> readPositionListAside(QByteArray body) {
    // The future is a variable of its own: GCC 12 destroys a lambda's captures twice when the
    // lambda is a temporary of a co_await.
    QFuture<std::shared_ptr<PositionListRead>> reading = QtConcurrent::run(readList, body);
    body = QByteArray();  // the worker holds the bytes while it needs them
    const std::shared_ptr<PositionListRead> read = co_await reading;
    co_return std::move(*read);
}
