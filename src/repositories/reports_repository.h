#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <vector>

#include "records/models/event_model.h"
#include "records/models/position_model.h"
#include "records/models/stop_model.h"
#include "records/models/summary_model.h"
#include "records/models/trip_model.h"

class ApiService;

// The five reports of one device over a period. `from` and `to` are the server's period texts
// ("2024-05-01T00:00:00Z"); the query carries "deviceId", "from" and "to" in this order. Any
// status but 200, a body that is not an array or an element its record refuses fails the whole
// report with the report's error text.
class ReportsRepository {
public:
    explicit ReportsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<PositionModel>> getRoute(qint64 deviceId, QString from, QString to);
    QCoro::Task<std::vector<EventModel>> getEvents(qint64 deviceId, QString from, QString to);
    QCoro::Task<std::vector<TripModel>> getTrips(qint64 deviceId, QString from, QString to);
    QCoro::Task<std::vector<StopModel>> getStops(qint64 deviceId, QString from, QString to);
    QCoro::Task<std::vector<SummaryModel>> getSummarys(qint64 deviceId, QString from, QString to);

private:
    template <class Record>
    QCoro::Task<std::vector<Record>> fetch(QString path, QString error, qint64 deviceId,
                                           QString from, QString to);

    std::shared_ptr<ApiService> api_;
};
