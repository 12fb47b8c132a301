#include "repositories/reports_repository.h"

#include "core/services/api_service.h"
#include "records/errors/app_exception.h"
#include "records/utils/json_readers.h"
#include "repositories/position_list_aside.h"

namespace {

ApiService::Query periodQuery(qint64 deviceId, const QString& from, const QString& to) {
    return {{QStringLiteral("deviceId"), QString::number(deviceId)},
            {QStringLiteral("from"), from},
            {QStringLiteral("to"), to}};
}

constexpr std::chrono::milliseconds kRouteTimeLimit{120000};

}  // namespace

template <class Record>
QCoro::Task<std::vector<Record>> ReportsRepository::fetch(QString path, QString error,
                                                          qint64 deviceId, QString from,
                                                          QString to) {
    const ApiService::Query query = periodQuery(deviceId, from, to);
    // Keeps the client alive across the wait even if the repository goes meanwhile.
    const auto api = api_;
    const auto response = co_await api->get(path, query);
    if (!response.hasStatus(200) || !response.body.is_array()) throw AppException(error);
    // A record that cannot be read is left out (named on the console); the others are shown.
    co_return json_read::recordsSkipping(response.body, Record::fromJson, path.toStdString());
}

QCoro::Task<std::vector<PositionModel>> ReportsRepository::getRoute(qint64 deviceId, QString from,
                                                                    QString to) {
    // A day of positions a second is tens of megabytes: the body is read once, as it came,
    // by the streaming position reader (the same records and rules as the others).
    const QString error = QStringLiteral("Error al obtener posiciones!!!");
    const auto api = api_;
    // A long period of such positions can take the server and the link longer than the 30 s
    // of an ordinary request: this one has two minutes.
    auto response = co_await api->getBytes(QStringLiteral("/api/reports/route"),
                                           periodQuery(deviceId, from, to), {}, kRouteTimeLimit);
    if (!response.hasStatus(200) || !response.hasJsonContentType()) throw AppException(error);
    // Reading takes a few hundred milliseconds for such a day: it runs on a worker thread, so
    // the window keeps drawing meanwhile.
    PositionListRead read = co_await readPositionListAside(std::move(response.bodyBytes));
    if (!read.positions) throw AppException(error);
    co_return std::move(*read.positions);
}

QCoro::Task<std::vector<EventModel>> ReportsRepository::getEvents(qint64 deviceId, QString from,
                                                                  QString to) {
    return fetch<EventModel>(QStringLiteral("/api/reports/events"),
                             QStringLiteral("Error al obtener posiciones!!!"), deviceId,
                             std::move(from), std::move(to));
}

QCoro::Task<std::vector<TripModel>> ReportsRepository::getTrips(qint64 deviceId, QString from,
                                                                QString to) {
    return fetch<TripModel>(QStringLiteral("/api/reports/trips"),
                            QStringLiteral("Error al obtener posiciones!!!"), deviceId,
                            std::move(from), std::move(to));
}

QCoro::Task<std::vector<StopModel>> ReportsRepository::getStops(qint64 deviceId, QString from,
                                                                QString to) {
    return fetch<StopModel>(QStringLiteral("/api/reports/stops"),
                            QStringLiteral("Error al obtener paradas!!!"), deviceId,
                            std::move(from), std::move(to));
}

QCoro::Task<std::vector<SummaryModel>> ReportsRepository::getSummarys(qint64 deviceId, QString from,
                                                                      QString to) {
    return fetch<SummaryModel>(QStringLiteral("/api/reports/summary"),
                               QStringLiteral("Error al obtener Resumen!!!"), deviceId,
                               std::move(from), std::move(to));
}
