#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QGeoCoordinate>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "data/models/position_model.h"
#include "modules/details/controllers/position_panel_model.h"
#include "modules/reports/controllers/event_list_model.h"
#include "modules/reports/controllers/route_line.h"
#include "modules/reports/controllers/stop_list_model.h"
#include "modules/reports/controllers/summary_list_model.h"
#include "modules/reports/controllers/trip_list_model.h"

class ServiceContainer;
class ReportsRepository;
class PositionsRepository;
class ToastService;

// The reports of one device over a period, and single positions by id, for the report screens.
//
// Each operation runs without being waited for; its result list is replaced as a whole and only
// when its request succeeded; a failure shows its toast ("Error") once and keeps the earlier
// list. `isLoading` is true while any request of this controller runs (a count of the running
// ones). A request that ends after the controller was closed changes nothing.
class ReportsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int positionCount READ positionCount NOTIFY positionsChanged)
    Q_PROPERTY(TripListModel* trips READ tripList CONSTANT)
    Q_PROPERTY(StopListModel* stops READ stopList CONSTANT)
    Q_PROPERTY(SummaryListModel* summarys READ summaryList CONSTANT)
    Q_PROPERTY(EventListModel* events READ eventList CONSTANT)
    Q_PROPERTY(int tripCount READ tripCount NOTIFY tripsChanged)
    Q_PROPERTY(int stopCount READ stopCount NOTIFY stopsChanged)
    Q_PROPERTY(int summaryCount READ summaryCount NOTIFY summarysChanged)
    Q_PROPERTY(int eventCount READ eventCount NOTIFY eventsChanged)
    // The position fetched by fetchPosition (set before isLoading turns false).
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY positionChanged)
    Q_PROPERTY(QGeoCoordinate positionCoordinate READ positionCoordinate NOTIFY positionChanged)
    Q_PROPERTY(PositionPanelModel* positionPanel READ positionPanel CONSTANT)
    // The loaded route's totals: "12.35 km", "01:02:03", "80.5 km/h" (empty without a route).
    Q_PROPERTY(QString routeDistanceText READ routeDistanceText NOTIFY positionsChanged)
    Q_PROPERTY(QString routeDurationText READ routeDurationText NOTIFY positionsChanged)
    Q_PROPERTY(QString routeMaxSpeedText READ routeMaxSpeedText NOTIFY positionsChanged)
    // The loaded route thinned for the map's zoom.
    Q_PROPERTY(RouteLine* routeLine READ routeLine CONSTANT)
public:
    explicit ReportsController(ServiceContainer& container);
    ~ReportsController() override;

    void fetchPositions(qint64 deviceId, const QDateTime& from, const QDateTime& to);
    void fetchEvents(qint64 deviceId, const QDateTime& from, const QDateTime& to);
    void fetchTrips(qint64 deviceId, const QDateTime& from, const QDateTime& to);
    void fetchStops(qint64 deviceId, const QDateTime& from, const QDateTime& to);
    void fetchSummarys(qint64 deviceId, const QDateTime& from, const QDateTime& to);
    void fetchPosition(qint64 positionId);
    // The route list as a successful route report replaces it (the route's totals and line
    // follow).
    void setPositions(std::vector<PositionModel> list);

    // The report form's button: "route", "events", "trips", "stops" or "summarys" for the
    // selected device over the period. Without a selected device shows "Selecciona un
    // dispositivo" and returns false (the form stays); otherwise starts the report and returns
    // true (the form opens the report's screen).
    Q_INVOKABLE bool requestReport(const QString& kind, const QDateTime& from, const QDateTime& to);
    // A trip card's tap: the route of the trip's period for the selected device, as above.
    Q_INVOKABLE bool replayTrip(int row);
    // A stop or event card's tap: fetches the position at which it happened.
    Q_INVOKABLE void showStop(int row);
    Q_INVOKABLE void showEvent(int row);

    // Saves a result: "route" as GPX 1.1, "trips", "stops", "summarys" or "events" as CSV, to a
    // local file (written whole or not at all). Toasts the outcome; returns whether it saved.
    Q_INVOKABLE bool exportReport(const QString& kind, const QUrl& file);
    // The file name the save dialog suggests ("ruta.gpx", "viajes.csv", ...).
    Q_INVOKABLE static QString exportFileName(const QString& kind);
    // Where the save dialog opens: the documents folder, or the home folder without one.
    Q_INVOKABLE static QUrl exportFolder();

    bool isLoading() const { return running_ > 0; }
    const std::vector<PositionModel>& positions() const { return positions_; }
    int positionCount() const { return int(positions_.size()); }
    const std::optional<PositionModel>& position() const { return position_; }
    bool hasPosition() const { return position_.has_value(); }
    QGeoCoordinate positionCoordinate() const;
    PositionPanelModel* positionPanel() { return &positionPanel_; }
    RouteLine* routeLine() { return &routeLine_; }

    TripListModel* tripList() { return &trips_; }
    StopListModel* stopList() { return &stops_; }
    SummaryListModel* summaryList() { return &summarys_; }
    EventListModel* eventList() { return &events_; }
    int tripCount() const { return trips_.rowCount(); }
    int stopCount() const { return stops_.rowCount(); }
    int summaryCount() const { return summarys_.rowCount(); }
    int eventCount() const { return events_.rowCount(); }

    QString routeDistanceText() const;
    QString routeDurationText() const;
    QString routeMaxSpeedText() const;

signals:
    void isLoadingChanged();
    void positionsChanged();
    void tripsChanged();
    void stopsChanged();
    void summarysChanged();
    void eventsChanged();
    void positionChanged();

private:
    template <class Record, class Apply>
    void run(QCoro::Task<std::vector<Record>> request, QString failure, Apply apply);
    void begin();
    void end();
    void toastError(const QString& text);
    std::optional<qint64> selectedDevice();

    ServiceContainer& container_;
    std::shared_ptr<PositionsRepository> positionsRepository_;
    std::shared_ptr<ReportsRepository> reportsRepository_;
    std::shared_ptr<ToastService> toasts_;
    std::vector<PositionModel> positions_;
    std::optional<PositionModel> position_;
    TripListModel trips_;
    StopListModel stops_;
    SummaryListModel summarys_;
    EventListModel events_;
    PositionPanelModel positionPanel_;
    RouteLine routeLine_;
    int running_ = 0;
    double routeDistance_ = 0;  // metres along the route
    double routeMaxKnots_ = 0;
};
