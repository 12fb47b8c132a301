#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <memory>

#include "base/scheduler_timer.h"
#include "core/container/controller.h"
#include "map/map_camera_controller.h"
#include "map/map_view.h"  // complete type for the camera controller's view pointer

class Scheduler;
class ServiceContainer;

// The geofence editor's map camera. Made at the editor's first lookup and disposed with it, so
// each opening of the editor has its own camera.
class GeofencesMapController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(MapCameraController* mapController READ mapController CONSTANT)
    // The height in pixels of the editor's form over the map's lower edge: fits keep clear
    // of it.
    Q_PROPERTY(
        qreal coveredBottom READ coveredBottom WRITE setCoveredBottom NOTIFY coveredBottomChanged)
public:
    static constexpr std::chrono::milliseconds kFitDelay{50};
    static constexpr double kFitPadding = 50;

    explicit GeofencesMapController(ServiceContainer& container);
    ~GeofencesMapController() override;

    void onInit() override;
    void onClose() override;

    // 50 ms later, fits the camera to the box of the points with 50 px on every side of the
    // part of the map the form leaves free (no zoom limit); an empty list does nothing. A later
    // call replaces a fit still waiting.
    void centerAllDevices(const QList<QGeoCoordinate>& points);

    MapCameraController* mapController() const { return mapController_.get(); }
    qreal coveredBottom() const { return coveredBottom_; }
    void setCoveredBottom(qreal pixels);

signals:
    void coveredBottomChanged();

private:
    std::shared_ptr<Scheduler> scheduler_;
    std::unique_ptr<MapCameraController> mapController_;
    std::unique_ptr<SchedulerTimer> fitTimer_;
    qreal coveredBottom_ = 0;
};
