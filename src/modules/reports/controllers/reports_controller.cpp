#include "modules/reports/controllers/reports_controller.h"

#include <qcoro/qcorotask.h>
#include <QDir>
#include <QStandardPaths>
#include <cmath>

#include "core/container/service_container.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/repositories/positions_repository.h"
#include "data/repositories/reports_repository.h"
#include "data/utils/dates_utils.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/reports/controllers/report_export.h"
#include "modules/reports/controllers/report_texts.h"

namespace {

// The request's records, or nothing when it failed in any way.
template <class T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task) {
    // A failure becomes an empty optional, so run can tell it from a successful request with an
    // empty list. The task is taken by value, which keeps it alive in this coroutine while it is
    // awaited.
    try {
        co_return co_await std::move(task);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Great-circle distance in metres (mean Earth radius).
double metresBetween(const PositionModel& a, const PositionModel& b) {
    constexpr double kRadius = 6371008.8;
    constexpr double kDeg = M_PI / 180.0;
    const double dLat = (b.latitude - a.latitude) * kDeg;
    const double dLon = (b.longitude - a.longitude) * kDeg;
    // The haversine formula; one degree of latitude comes to about 111,195 m.
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(a.latitude * kDeg) * std::cos(b.latitude * kDeg) *
                         std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can push the root slightly above 1 for opposite points of the globe, where asin
    // would give NaN and spoil the whole route total.
    return 2 * kRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace

// The repositories and the toast service are looked up once. The container is kept by reference
// for the later lookup in selectedDevice, so it must outlive this controller.
ReportsController::ReportsController(ServiceContainer& container)
    : container_(container),
      positionsRepository_(container.find<PositionsRepository>()),
      reportsRepository_(container.find<ReportsRepository>()),
      toasts_(container.find<ToastService>()) {}

ReportsController::~ReportsController() = default;

// Signals only when the count leaves zero. With two overlapping requests the count goes 0, 1, 2,
// 1, 0 and isLoadingChanged is emitted twice, at the first start and the last end. Each begin
// needs exactly one end.
void ReportsController::begin() {
    if (running_++ == 0) emit isLoadingChanged();
}

void ReportsController::end() {
    if (--running_ == 0) emit isLoadingChanged();
}

void ReportsController::toastError(const QString& text) {
    toasts_->showError(text);
}

template <class Record, class Apply>
void ReportsController::run(QCoro::Task<std::vector<Record>> request, QString failure,
                            Apply apply) {
    begin();
    // scope() is the context of the callback, which captures this: the callback must not run once
    // that context is gone. The failure text is captured by value because it is needed after run
    // has returned.
    QCoro::connect(attempt(std::move(request)), scope(),
                   [this, failure, apply](std::optional<std::vector<Record>> result) {
                       if (result)
                           apply(std::move(*result));
                       else
                           toastError(failure);
                       // Comes after apply, so the new data is in place when isLoading turns
                       // false.
                       end();
                   });
}

// The dates are formatted while the arguments are built, before run is entered. An exception
// thrown there leaves the running count untouched.
void ReportsController::fetchPositions(qint64 deviceId, const QDateTime& from,
                                       const QDateTime& to) {
    run(reportsRepository_->getRoute(deviceId, formatDateForIso8601(from),
                                     formatDateForIso8601(to)),
        QStringLiteral("No se pudieron obtener las posiciones"),
        [this](std::vector<PositionModel> list) { setPositions(std::move(list)); });
}

void ReportsController::setPositions(std::vector<PositionModel> list) {
    positions_ = std::move(list);
    routeDistance_ = 0;
    routeMaxKnots_ = 0;
    QList<QGeoCoordinate> line;
    line.reserve(qsizetype(positions_.size()));
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        if (i > 0) routeDistance_ += metresBetween(positions_[i - 1], positions_[i]);
        routeMaxKnots_ = std::max(routeMaxKnots_, positions_[i].speed);
        line.append(QGeoCoordinate(positions_[i].latitude, positions_[i].longitude));
    }
    routeLine_.setRoute(line);
    emit positionsChanged();
}

// The model reset inside replace refreshes the list views, but eventCount is a property of this
// controller and needs eventsChanged as well. The trips, stops and summaries below follow the same
// pattern.
void ReportsController::fetchEvents(qint64 deviceId, const QDateTime& from, const QDateTime& to) {
    run(reportsRepository_->getEvents(deviceId, formatDateForIso8601(from),
                                      formatDateForIso8601(to)),
        QStringLiteral("No se pudieron obtener los eventos"), [this](std::vector<EventModel> list) {
            events_.replace(std::move(list));
            emit eventsChanged();
        });
}

void ReportsController::fetchTrips(qint64 deviceId, const QDateTime& from, const QDateTime& to) {
    run(reportsRepository_->getTrips(deviceId, formatDateForIso8601(from),
                                     formatDateForIso8601(to)),
        QStringLiteral("No se pudieron obtener los viajes"), [this](std::vector<TripModel> list) {
            trips_.replace(std::move(list));
            emit tripsChanged();
        });
}

void ReportsController::fetchStops(qint64 deviceId, const QDateTime& from, const QDateTime& to) {
    run(reportsRepository_->getStops(deviceId, formatDateForIso8601(from),
                                     formatDateForIso8601(to)),
        QStringLiteral("No se pudieron obtener las paradas"), [this](std::vector<StopModel> list) {
            stops_.replace(std::move(list));
            emit stopsChanged();
        });
}

void ReportsController::fetchSummarys(qint64 deviceId, const QDateTime& from, const QDateTime& to) {
    run(reportsRepository_->getSummarys(deviceId, formatDateForIso8601(from),
                                        formatDateForIso8601(to)),
        QStringLiteral("No se pudieron obtener los resúmenes"),
        [this](std::vector<SummaryModel> list) {
            summarys_.replace(std::move(list));
            emit summarysChanged();
        });
}

void ReportsController::fetchPosition(qint64 positionId) {
    // Reset before the wait, shown only once the answer is in (isLoading is true meanwhile).
    position_.reset();
    positionPanel_.show(nullptr, nullptr);
    // An event raised without a position (the server writes positionId 0) has none to fetch:
    // the screen says "Sin datos del evento" without asking.
    if (positionId <= 0) {
        emit positionChanged();
        return;
    }
    run(positionsRepository_->getPositions(positionId),
        QStringLiteral("No se pudo obtener la posición"), [this](std::vector<PositionModel> list) {
            if (!list.empty()) position_ = std::move(list.front());
            positionPanel_.show(nullptr, position_ ? &*position_ : nullptr);
            emit positionChanged();
        });
    emit positionChanged();
}

// An unregistered DevicesController is treated like an empty selection. The toast is shown here,
// so callers just return on an empty result.
std::optional<qint64> ReportsController::selectedDevice() {
    if (container_.isRegistered<DevicesController>()) {
        const auto store = container_.find<DevicesController>();
        if (store->hasSelection()) return store->selectedDeviceId();
    }
    toastError(QStringLiteral("Selecciona un dispositivo"));
    return std::nullopt;
}

bool ReportsController::requestReport(const QString& kind, const QDateTime& from,
                                      const QDateTime& to) {
    using Fetch = void (ReportsController::*)(qint64, const QDateTime&, const QDateTime&);
    // Stays null for an unknown kind, which is refused without a toast and before the device is
    // looked up.
    Fetch fetch = nullptr;
    if (kind == QLatin1String("route")) fetch = &ReportsController::fetchPositions;
    if (kind == QLatin1String("events")) fetch = &ReportsController::fetchEvents;
    if (kind == QLatin1String("trips")) fetch = &ReportsController::fetchTrips;
    if (kind == QLatin1String("stops")) fetch = &ReportsController::fetchStops;
    if (kind == QLatin1String("summarys")) fetch = &ReportsController::fetchSummarys;
    if (!fetch) return false;
    const auto device = selectedDevice();
    if (!device) return false;
    // Catches what is thrown while the request is being set up. Failures of the request itself
    // arrive later through run, after true has been returned, so true means started, not loaded.
    try {
        (this->*fetch)(*device, from, to);
    } catch (const AppException& e) {
        // A period that is no instant (an invalid date-time) is never sent.
        toastError(e.message());
        return false;
    }
    return true;
}

// Loads the trip's period through fetchPositions, so it replaces the current route and resets the
// replay. The row is checked because the vector access below is not.
bool ReportsController::replayTrip(int row) {
    if (row < 0 || row >= tripCount()) return false;
    const auto device = selectedDevice();
    if (!device) return false;
    const TripModel& trip = trips_.records()[std::size_t(row)];
    fetchPositions(*device, trip.startTime, trip.endTime);
    return true;
}

// A row outside the list is ignored silently. The result arrives in position_ and positionPanel_,
// as with showEvent.
void ReportsController::showStop(int row) {
    if (row < 0 || row >= stopCount()) return;
    fetchPosition(stops_.records()[std::size_t(row)].positionId);
}

void ReportsController::showEvent(int row) {
    if (row < 0 || row >= eventCount()) return;
    fetchPosition(events_.records()[std::size_t(row)].positionId);
}

// Without a position the coordinate is a default one, which Qt reports as invalid.
QGeoCoordinate ReportsController::positionCoordinate() const {
    if (!position_) return {};
    return QGeoCoordinate(position_->latitude, position_->longitude);
}

// Empty text means no route; a route of a single position gives "0.00 km".
QString ReportsController::routeDistanceText() const {
    if (positions_.empty()) return {};
    return kilometresText(routeDistance_, 2);
}

QString ReportsController::routeDurationText() const {
    if (positions_.empty()) return {};
    // Time from the first to the last fix in the list, standing time included.
    return formatTripDuration(
        double(positions_.front().fixTime.msecsTo(positions_.back().fixTime)));
}

QString ReportsController::routeMaxSpeedText() const {
    if (positions_.empty()) return {};
    return reportSpeedText(routeMaxKnots_);
}

namespace {

// Works for each list model, since labels() and texts() share their order; texts beyond the labels
// are cut by csvText. An empty model gives the header line alone.
template <class Model>
QByteArray modelCsv(const Model& model) {
    QList<QStringList> rows;
    for (int row = 0; row < model.rowCount(); ++row) rows << model.texts(row);
    return csvText(model.labels(), rows);
}

}  // namespace

// The kinds must match those of exportReport; an unknown one gives an empty name.
QString ReportsController::exportFileName(const QString& kind) {
    if (kind == QLatin1String("route")) return QStringLiteral("ruta.gpx");
    if (kind == QLatin1String("trips")) return QStringLiteral("viajes.csv");
    if (kind == QLatin1String("stops")) return QStringLiteral("paradas.csv");
    if (kind == QLatin1String("summarys")) return QStringLiteral("resumen.csv");
    if (kind == QLatin1String("events")) return QStringLiteral("eventos.csv");
    return {};
}

bool ReportsController::exportReport(const QString& kind, const QUrl& file) {
    QByteArray data;
    if (kind == QLatin1String("route")) {
        data = routeGpx(positions_, QStringLiteral("Ruta"));
    } else if (kind == QLatin1String("trips")) {
        data = modelCsv(trips_);
    } else if (kind == QLatin1String("stops")) {
        data = modelCsv(stops_);
    } else if (kind == QLatin1String("summarys")) {
        data = modelCsv(summarys_);
    } else if (kind == QLatin1String("events")) {
        data = modelCsv(events_);
    } else {
        // An unknown kind ends here without a toast, before any file is touched.
        return false;
    }
    const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    // A value means failure here. A URL that is not a local file yields an empty path and is
    // reported through the same toast as a write error.
    const auto error = path.isEmpty()
                           ? std::optional<QString>(QStringLiteral("no es un archivo local"))
                           : writeFileAtomically(path, data);
    if (error) {
        toastError(QStringLiteral("No se pudo guardar el archivo: ") + *error);
        return false;
    }
    toasts_->showSuccess(QStringLiteral("Archivo guardado"));
    return true;
}

QUrl ReportsController::exportFolder() {
    // writableLocation can name a folder that does not exist, so the path is checked on disk
    // before it is used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the dialog opens in the home folder.
    return QUrl::fromLocalFile(
        QDir(documents).exists() ? documents
                                 : QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}
