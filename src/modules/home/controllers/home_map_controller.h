#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QMarginsF>
#include <memory>
#include <vector>

#include "base/scheduler_timer.h"
#include "core/container/controller.h"
#include "core/services/location_service.h"
#include "data/utils/lat_lng.h"
#include "map/map_camera_controller.h"
#include "map/map_popup_controller.h"
#include "map/map_view.h"  // complete type for the camera controller's view pointer
#include "modules/devices/controllers/home_map_link.h"
#include "modules/home/controllers/geofence_shape.h"
#include "modules/home/controllers/home_marker_model.h"
#include "modules/home/controllers/live_trail_model.h"

class DevicesController;
class GeofencesControllers;
class HomeUiController;
class Scheduler;
class ServiceContainer;
class ToastService;

// The home map: its camera, one marker per device with a position, the user's location and
// the event pop-ups. The device store keeps the markers current through HomeMapLink.
class HomeMapController : public Controller, public HomeMapLink {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(MapCameraController* mapController READ mapController CONSTANT)
    Q_PROPERTY(MapPopupController* popupController READ popupController CONSTANT)
    Q_PROPERTY(QAbstractItemModel* markers READ markers CONSTANT)
    // Whether live markers glide to a new position (on unless the configuration says
    // MARKER_GLIDE=off).
    Q_PROPERTY(bool markerGlide READ markerGlide CONSTANT)
    Q_PROPERTY(bool hasUserLocation READ hasUserLocation NOTIFY userLocationChanged)
    Q_PROPERTY(QGeoCoordinate userLocation READ userLocationCoordinate NOTIFY userLocationChanged)
    // The geofences drawn as filled areas, in the store's order: polygons (three points or
    // more) and circles (a ring on the sphere, so the radius is right in metres).
    Q_PROPERTY(QList<GeofenceShape> geofenceShapes READ geofenceShapes NOTIFY geofenceShapesChanged)
    // The corridors (LINESTRING areas), drawn as lines, in the store's order.
    Q_PROPERTY(QList<GeofenceShape> geofenceLines READ geofenceLines NOTIFY geofenceShapesChanged)
    // "Rastro": the selected device's path since its selection, up to 30 minutes.
    Q_PROPERTY(bool trailEnabled READ trailEnabled WRITE setTrailEnabled NOTIFY trailEnabledChanged)
    Q_PROPERTY(LiveTrailModel* trail READ trail CONSTANT)
    // "Seguir": the camera keeps the followed device in view as it moves.
    Q_PROPERTY(bool following READ following NOTIFY followChanged)
    // "Siguiendo a Grúa 01", for the map's chip.
    Q_PROPERTY(QString followText READ followText NOTIFY followChanged)
public:
    // A followed device that leaves the middle 60 % of the map (this share in from each edge)
    // brings the camera after it.
    static constexpr double kFollowMargin = 0.2;
    static constexpr int kFollowPanMs = 600;

    // How often the trail drops what is older than its span and fades the rest.
    static constexpr std::chrono::seconds kTrailAgeInterval{30};

    static constexpr int kFirstCameraDelayMs = 2;
    static constexpr double kSingleDeviceZoom = 15;
    // A fit of the whole fleet keeps markers clear of the buttons floating over the map's
    // corners (up to 68 px in from the side) with room for a marker's radius.
    static constexpr QMarginsF kFitInsets{96, 96, 96, 96};
    static constexpr int kCenterDurationMs = 1000;
    static constexpr int kPopupMs = 10000;

    explicit HomeMapController(ServiceContainer& container);
    ~HomeMapController() override;

    void onInit() override;
    void onClose() override;

    void initMarkers(const std::vector<DeviceModel>& devices,
                     const QHash<qint64, PositionModel>& positions);
    // The home map is ready: the first camera (none, one device at zoom 15, or all fitted).
    // While the fleet's positions load, a map ready before any position places its first
    // camera with the first batch, and the camera, unless the user moved it or chose a
    // device, fits the whole fleet again once the load has ended.
    Q_INVOKABLE void initAnimatedMapController();
    void centerAllDevices(const std::vector<LatLng>& points);

    // HomeMapLink
    QCoro::Task<bool> centerToDevice(PositionModel position, double zoom) override;
    void setMarker(const DeviceModel& device, const PositionModel& position) override;
    void setMarkers(std::vector<DeviceMarker> markers) override;
    void onEventPopupShow(const EventModel& event) override;

    // The user's location: permission check, one fix (true when there was one), then the
    // stream (startTracking).
    QCoro::Task<bool> _checkLocationPermission();
    QCoro::Task<bool> _initLocation();
    void startTracking();

    // A tap on the map, not on a marker: no selection, no menu.
    Q_INVOKABLE void onMapTap();
    // A tap on a marker: select its device.
    Q_INVOKABLE void onMarkerTap(qint64 deviceId);

    MapCameraController* mapController() const { return mapController_.get(); }
    MapPopupController* popupController() const { return popups_.get(); }
    HomeMarkerModel* markers() const { return markers_.get(); }
    bool markerGlide() const { return markerGlide_; }
    const HomeMarkerModel& markerModel() const { return *markers_; }
    bool hasUserLocation() const { return userLocation_.has_value(); }
    std::optional<LatLng> userLocation() const { return userLocation_; }
    QGeoCoordinate userLocationCoordinate() const;
    QList<GeofenceShape> geofenceShapes() const;
    QList<GeofenceShape> geofenceLines() const;
    bool trailEnabled() const { return trailEnabled_; }
    void setTrailEnabled(bool enabled);
    Q_INVOKABLE void toggleTrail() { setTrailEnabled(!trailEnabled_); }
    LiveTrailModel* trail() const { return trail_.get(); }

    // Follows the selected device (F, "Seguir"); a drag of the map or another choice of device
    // ends it.
    Q_INVOKABLE void follow();
    Q_INVOKABLE void stopFollowing();
    Q_INVOKABLE void toggleFollow();
    bool following() const { return followedId_ != 0; }
    qint64 followedDeviceId() const { return followedId_; }
    QString followText() const;

signals:
    void followChanged();
    void trailEnabledChanged();
    void userLocationChanged();
    void geofenceShapesChanged();

private:
    void applyStateFilter();
    // The camera on these positions: one device at kSingleDeviceZoom, several fitted.
    void showFleet(const std::vector<LatLng>& points);
    // The load of positions ended: the first camera shows the whole fleet when nobody moved it.
    void fitLoadedFleet();
    // Starts the trail afresh from the selected device's position (or clears it).
    void restartTrail();
    // The selection changed: the trail starts again, and following ends unless it is still
    // the followed device.
    void selectionChanged();
    // Pans, keeping the zoom, when the point lies outside the middle of the map.
    void keepInView(double latitude, double longitude);

    ServiceContainer& container_;
    std::shared_ptr<DevicesController> devices_;
    std::shared_ptr<Scheduler> scheduler_;
    bool markerGlide_ = true;
    std::unique_ptr<MapCameraController> mapController_;
    std::unique_ptr<MapPopupController> popups_;
    std::unique_ptr<HomeMarkerModel> markers_;
    std::optional<LatLng> userLocation_;
    std::shared_ptr<LocationService> location_;
    std::unique_ptr<LocationService::Subscription> positionSubscription_;
    std::unique_ptr<SchedulerTimer> firstCameraTimer_;
    // The map was ready before any position had come: the first batch places the camera.
    bool cameraWaitsForFleet_ = false;
    // Where the first camera was put while positions still loaded, to tell whether the user
    // has moved it since.
    std::optional<std::pair<QGeoCoordinate, double>> loadingCamera_;
    std::vector<std::unique_ptr<SchedulerTimer>> popupTimers_;
    QMetaObject::Connection geofencesConnection_;
    std::unique_ptr<LiveTrailModel> trail_;
    bool trailEnabled_ = false;
    qint64 trailDeviceId_ = 0;
    std::unique_ptr<SchedulerTimer> trailTimer_;
    qint64 followedId_ = 0;
    QString followedName_;
    QMetaObject::Connection dragConnection_;
};
