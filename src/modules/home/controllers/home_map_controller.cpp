#include "modules/home/controllers/home_map_controller.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/config/app_config.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/services/server_settings.h"
#include "core/services/toast_service.h"
#include "data/utils/area_shape.h"
#include "map/geodesy.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/home/controllers/home_ui_controller.h"

HomeMapController::HomeMapController(ServiceContainer& container)
    : container_(container),
      devices_(container.find<DevicesController>()),
      scheduler_(container.find<Scheduler>()),
      popups_(std::make_unique<MapPopupController>()),
      markers_(std::make_unique<HomeMarkerModel>()),
      trail_(std::make_unique<LiveTrailModel>()) {
    // MARKER_GLIDE=off makes live markers jump to each new position (slow machines, and the
    // benchmark's figures without the glide).
    if (container.isRegistered<AppConfig>()) {
        // Only the word "off" counts, whatever its case or surrounding blanks: " OFF " stops the
        // glide, while "no" or "0" leaves it on, as does a missing entry.
        markerGlide_ = container.find<AppConfig>()
                           ->value(QStringLiteral("MARKER_GLIDE"), QStringLiteral("on"))
                           .trimmed()
                           .compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
    }
}

HomeMapController::~HomeMapController() = default;

void HomeMapController::onInit() {
    // The count bar's filter hides the markers of the devices it leaves out; it lasts for the
    // session, so a home map made again starts with it.
    applyStateFilter();
    connect(devices_->fleetStates(), &FleetStateModel::filterChanged, this,
            &HomeMapController::applyStateFilter);
    initMarkers(devices_->devices(), devices_->positions());
    connect(devices_.get(), &DevicesController::selectedDeviceChanged, this,
            &HomeMapController::selectionChanged);
    connect(devices_.get(), &DevicesController::positionLoadFinished, this,
            &HomeMapController::fitLoadedFleet);
    mapController_ = std::make_unique<MapCameraController>();
    // The map's animations run on the application's clock.
    connect(mapController_.get(), &MapCameraController::attachedChanged, this, [this] {
        disconnect(dragConnection_);
        if (!mapController_ || !mapController_->view()) return;
        mapController_->view()->setScheduler(scheduler_.get());
        // Dragging the map ends following: the dispatcher looks elsewhere.
        dragConnection_ = connect(mapController_->view(), &MapView::dragStarted, this,
                                  &HomeMapController::stopFollowing);
    });
    if (container_.isRegistered<GeofencesControllers>()) {
        auto geofences = container_.find<GeofencesControllers>();
        geofencesConnection_ = connect(geofences.get(), &GeofencesControllers::geofencesChanged,
                                       this, &HomeMapController::geofenceShapesChanged);
    }
    if (container_.isRegistered<LocationService>()) {
        location_ = container_.find<LocationService>();
        // Tracking starts only while this controller is open.
        QCoro::connect(_initLocation(), scope(), [this](bool located) {
            if (located) startTracking();
        });
    }
}

void HomeMapController::onClose() {
    positionSubscription_.reset();
    firstCameraTimer_.reset();
    popupTimers_.clear();
    trailTimer_.reset();
    disconnect(geofencesConnection_);
    disconnect(dragConnection_);
    disconnect(devices_.get(), nullptr, this, nullptr);
    disconnect(devices_->fleetStates(), nullptr, this, nullptr);
    mapController_.reset();
}

void HomeMapController::applyStateFilter() {
    const std::optional<FleetState> state = devices_->fleetStates()->filter();
    if (!state) {
        markers_->setFilter({});
        return;
    }
    markers_->setFilter(
        [state = *state](const DeviceMarker& m) { return inFleetState(m.states, state); });
}

void HomeMapController::initMarkers(const std::vector<DeviceModel>& devices,
                                    const QHash<qint64, PositionModel>& positions) {
    markers_->reset(getDevicesMarkers(devices, positions));
}

void HomeMapController::initAnimatedMapController() {
    if (isClosed() || !mapController_) return;
    const bool placed = !devices_->positions().empty();
    cameraWaitsForFleet_ = !placed && devices_->positionsLoading();
    if (!placed) {
        // Nothing to show yet: where the server's settings say its map opens, when they say.
        if (container_.isRegistered<ServerSettings>()) {
            const auto& server = container_.find<ServerSettings>()->server();
            if (server && server->hasMapCentre())
                mapController_->move(QGeoCoordinate(server->latitude, server->longitude),
                                     double(server->zoom));
        }
        return;
    }
    // The camera takes the positions there are when it moves (a batch that came during the
    // delay counts). While the load still runs, where it put the camera is kept: the end of the
    // load shows the whole fleet when nobody moved the map meanwhile.
    firstCameraTimer_ =
        scheduler_->singleShot(std::chrono::milliseconds(kFirstCameraDelayMs), [this] {
            if (!mapController_) return;
            showFleet(devices_->getPositionsFromModels());
            if (devices_->positionsLoading())
                loadingCamera_.emplace(mapController_->center(), mapController_->zoom());
        });
    qInfo().noquote() << "Map Ready";
}

void HomeMapController::showFleet(const std::vector<LatLng>& points) {
    if (!mapController_ || points.empty()) return;
    if (points.size() == 1) {
        const LatLng p = points.front();
        mapController_->move(QGeoCoordinate(p.latitude, p.longitude), kSingleDeviceZoom);
        return;
    }
    centerAllDevices(points);
}

void HomeMapController::centerAllDevices(const std::vector<LatLng>& points) {
    if (!mapController_ || points.empty()) return;
    GeoBounds bounds;
    for (const LatLng& p : points) bounds.extend(p.latitude, p.longitude);
    mapController_->fitBounds(bounds, kFitInsets);
}

QCoro::Task<bool> HomeMapController::centerToDevice(PositionModel position, double zoom) {
    if (!mapController_) co_return false;
    const QGeoCoordinate target(position.latitude, position.longitude);
    const double current = mapController_->zoom();
    // The flight may zoom in but not out: asked for 15, a map at 12 goes to 15 and a map at 17
    // stays at 17.
    const double targetZoom = current >= zoom ? current : zoom;
    // Already in place counts as arrived, with no flight started.
    if (mapController_->center() == target && current == targetZoom) co_return true;
    // The camera controller outlives nothing it does not own: the flight's outcome comes from
    // the view, whatever happens to this controller meanwhile.
    co_return co_await mapController_->animatedMove(target, targetZoom, kCenterDurationMs,
                                                    QEasingCurve(QEasingCurve::InOutQuad));
}

void HomeMapController::setMarker(const DeviceModel& device, const PositionModel& position) {
    setMarkers({getMarker(device, position)});
}

void HomeMapController::setMarkers(std::vector<DeviceMarker> markers) {
    if (isClosed()) return;
    if (trailTimer_ || followedId_ != 0) {
        for (const DeviceMarker& m : markers) {
            if (trailTimer_ && m.key == trailDeviceId_)
                trail_->add(QGeoCoordinate(m.latitude, m.longitude),
                            scheduler_->nowMSecsSinceEpoch());
            if (m.key == followedId_) keepInView(m.latitude, m.longitude);
        }
    }
    markers_->setMany(std::move(markers));
    if (cameraWaitsForFleet_) initAnimatedMapController();
}

void HomeMapController::fitLoadedFleet() {
    const auto placed = std::exchange(loadingCamera_, std::nullopt);
    if (isClosed() || !mapController_ || !placed || devices_->hasSelection()) return;
    if (mapController_->center() != placed->first || mapController_->zoom() != placed->second)
        return;  // the dispatcher moved the map meanwhile
    showFleet(devices_->getPositionsFromModels());
}

void HomeMapController::setTrailEnabled(bool enabled) {
    if (enabled == trailEnabled_) return;
    trailEnabled_ = enabled;
    // Done before the signal, so that listeners find the trail already started or cleared.
    restartTrail();
    emit trailEnabledChanged();
}

void HomeMapController::selectionChanged() {
    if (followedId_ != 0 && devices_->selectedDeviceId() != followedId_) stopFollowing();
    restartTrail();
}

void HomeMapController::follow() {
    if (isClosed() || !devices_->hasSelection()) return;
    const qint64 id = devices_->selectedDeviceId();
    if (id != followedId_) {
        followedId_ = id;
        followedName_ = devices_->selectedDeviceName();
        emit followChanged();
    }
    if (const PositionModel* p = devices_->getPosition(id)) keepInView(p->latitude, p->longitude);
}

void HomeMapController::stopFollowing() {
    if (followedId_ == 0) return;
    followedId_ = 0;
    followedName_.clear();
    emit followChanged();
}

void HomeMapController::toggleFollow() {
    if (following())
        stopFollowing();
    else
        follow();
}

QString HomeMapController::followText() const {
    return following() ? QStringLiteral("Siguiendo a ") + followedName_ : QString();
}

void HomeMapController::keepInView(double latitude, double longitude) {
    if (!mapController_ || !mapController_->view()) return;
    MapView* view = mapController_->view();
    const double w = view->width();
    const double h = view->height();
    if (w <= 0 || h <= 0) return;
    const QGeoCoordinate target(latitude, longitude);
    const QPointF at = view->coordinateToScreen(target);
    const QRectF middle(w * kFollowMargin, h * kFollowMargin, w * (1 - 2 * kFollowMargin),
                        h * (1 - 2 * kFollowMargin));
    if (middle.contains(at)) return;
    // The camera comes after it at the zoom the dispatcher chose; the next position's pan, a
    // drag or a flight to another device replaces this one.
    QCoro::connect(mapController_->animatedMove(target, mapController_->zoom(), kFollowPanMs,
                                                QEasingCurve(QEasingCurve::InOutQuad)),
                   scope(), [](bool) {});
}

void HomeMapController::restartTrail() {
    trail_->clear();
    trailTimer_.reset();
    trailDeviceId_ = 0;
    // The old trail is cleared before this test, so switching off, deselecting or closing leaves
    // an empty trail and no timer.
    if (isClosed() || !trailEnabled_ || !devices_->hasSelection()) return;
    trailDeviceId_ = devices_->selectedDeviceId();
    // A device without a position yet starts with an empty trail, and its first point then comes
    // from setMarker().
    if (const PositionModel* p = devices_->getPosition(trailDeviceId_))
        trail_->add(QGeoCoordinate(p->latitude, p->longitude), scheduler_->nowMSecsSinceEpoch());
    trailTimer_ = scheduler_->periodic(kTrailAgeInterval,
                                       [this] { trail_->age(scheduler_->nowMSecsSinceEpoch()); });
}

void HomeMapController::onEventPopupShow(const EventModel& event) {
    // An event whose device has no marker is dropped. This asks for the row, not whether the
    // filter shows it.
    if (isClosed() || !markers_->contains(event.deviceId)) return;
    popups_->showPopupsOnlyFor({QVariant::fromValue(event.deviceId)});
    // Each pop-up gets its own timer; a later event does not restart an earlier one.
    std::erase_if(popupTimers_, [](const auto& t) { return !t->isActive(); });
    // Events at 0 s and 6 s have timers ending at 10 s and 16 s, and each timer hides all pop-ups
    // open at that moment.
    popupTimers_.push_back(scheduler_->singleShot(std::chrono::milliseconds(kPopupMs),
                                                  [this] { popups_->hideAllPopups(); }));
}

QCoro::Task<bool> HomeMapController::_checkLocationPermission() {
    // Both services are held in locals from before the wait, so the steps after it need no member
    // of this controller.
    auto location = location_;
    auto toasts = container_.isRegistered<ToastService>() ? container_.find<ToastService>()
                                                          : std::shared_ptr<ToastService>();
    if (!location) co_return false;
    if (!location->isServiceEnabled()) {
        if (toasts)
            toasts->show(QStringLiteral("GPS desactivado"), QStringLiteral("Activa el GPS"));
        co_return false;
    }
    using P = LocationService::Permission;
    P permission = location->checkPermission();
    // Only a plain denial leads to a question; deniedForever goes straight to the refusal below.
    if (permission == P::denied) {
        // The answer counts only while this controller is open; the rest touches none of it.
        auto waiting = whenOpen(holding([location] { return location->requestPermission(); }));
        const std::optional<P> asked = co_await std::move(waiting);
        // An empty answer means the controller closed meanwhile, so it ends without a toast.
        if (!asked) co_return false;
        permission = *asked;
    }
    // Tests the first answer or the one just asked for, so a second denial ends here too.
    if (permission != P::denied && permission != P::deniedForever) co_return true;
    if (toasts)
        toasts->show(QStringLiteral("Permiso denegado"), QStringLiteral("Ubicación no disponible"));
    co_return false;
}

// Gives true only when permission was granted and a fix came. The fix itself is not stored:
// userLocation_ is filled by the stream that startTracking() opens.
QCoro::Task<bool> HomeMapController::_initLocation() {
    auto location = location_;  // taken before the first wait
    const bool allowed = co_await _checkLocationPermission();
    if (!allowed) co_return false;
    const std::optional<LatLng> fix = co_await location->currentPosition();
    co_return fix.has_value();
}

void HomeMapController::startTracking() {
    if (!location_ || isClosed()) return;
    // Assigning replaces an earlier subscription, so calling this again leaves one held.
    positionSubscription_ = location_->positionStream([this](LatLng p) {
        if (isClosed()) return;
        userLocation_ = p;
        emit userLocationChanged();
    });
}

void HomeMapController::onMapTap() {
    // A tap ends a flight still under way, so the device it was flying to is not selected.
    if (mapController_ && mapController_->view()) mapController_->view()->stopAnimation();
    devices_->unselectDevice();
    if (container_.isRegistered<HomeUiController>())
        container_.find<HomeUiController>()->closeMenus();
}

void HomeMapController::onMarkerTap(qint64 deviceId) {
    devices_->selectDeviceById(deviceId);
}

// Without a known location this is an invalid coordinate; hasUserLocation tells the two cases
// apart and changes with the same signal.
QGeoCoordinate HomeMapController::userLocationCoordinate() const {
    return userLocation_ ? QGeoCoordinate(userLocation_->latitude, userLocation_->longitude)
                         : QGeoCoordinate();
}

namespace {

// The geofences of the store whose areas read as one of `kinds`, each as a named path.
QList<GeofenceShape> shapesOf(const std::vector<GeofenceModel>& geofences,
                              std::initializer_list<AreaShape::Kind> kinds) {
    QList<GeofenceShape> shapes;
    for (const GeofenceModel& g : geofences) {
        const AreaShape area = AreaShape::read(g.area);
        // An area that reads as a kind not asked for is left out, which is how one store splits
        // into filled shapes and lines.
        if (std::find(kinds.begin(), kinds.end(), area.kind) == kinds.end()) continue;
        GeofenceShape shape{g.name, {}};
        if (area.kind == AreaShape::Kind::Circle) {
            const LatLng& c = area.circle.centre;
            // A shape carries a path and no radius, so the circle is turned into its ring of
            // points here.
            shape.path =
                Geodesy::circle(QGeoCoordinate(c.latitude, c.longitude), area.circle.radius);
        } else {
            shape.path.reserve(area.points.size());
            for (const LatLng& p : area.points)
                shape.path.append(QGeoCoordinate(p.latitude, p.longitude));
        }
        shapes.append(std::move(shape));
    }
    return shapes;
}

}  // namespace

// Built anew on each call with nothing cached, so passing on the store's change signal is enough
// to keep the map's areas and lines current.
QList<GeofenceShape> HomeMapController::geofenceShapes() const {
    if (!container_.isRegistered<GeofencesControllers>()) return {};
    return shapesOf(container_.find<GeofencesControllers>()->geofences(),
                    {AreaShape::Kind::Polygon, AreaShape::Kind::Circle});
}

QList<GeofenceShape> HomeMapController::geofenceLines() const {
    if (!container_.isRegistered<GeofencesControllers>()) return {};
    return shapesOf(container_.find<GeofencesControllers>()->geofences(), {AreaShape::Kind::Line});
}
