#include "data/repositories/reports_repository.h"

#include "core/errors/app_exception.h"
#include "core/services/api_service.h"

template <class Record>
QCoro::Task<std::vector<Record>> ReportsRepository::fetch(QString path, QString error,
                                                          qint64 deviceId, QString from,
                                                          QString to) {
    const ApiService::Query query{{QStringLiteral("deviceId"), QString::number(deviceId)},
                                  {QStringLiteral("from"), from},
                                  {QStringLiteral("to"), to}};
    // Keeps the client alive across the wait even if the repository goes meanwhile.
    const auto api = api_;
    const auto response = co_await api->get(path, query);
    if (!response.hasStatus(200) || !response.body.is_array()) throw AppException(error);
    std::vector<Record> records;
    records.reserve(response.body.size());
    try {
        for (const auto& item : response.body) {
            if (!item.is_object()) throw AppException(error);
            records.push_back(Record::fromJson(item));
        }
    } catch (const AppException&) {
        throw AppException(error);
    }
    co_return records;
}

QCoro::Task<std::vector<PositionModel>> ReportsRepository::getRoute(qint64 deviceId, QString from,
                                                                    QString to) {
    return fetch<PositionModel>(QStringLiteral("/api/reports/route"),
                                QStringLiteral("Error al obtener posiciones!!!"), deviceId,
                                std::move(from), std::move(to));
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
