/*
 * Owns the editor's camera from onInit to onClose, gives each attached view the shared scheduler,
 * and runs delayed fits that leave room for the form.
 */
#include "modules/geofences/controller/geofences_map_controller.h"

#include <algorithm>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "map/geo_bounds.h"

GeofencesMapController::GeofencesMapController(ServiceContainer& container)
    : scheduler_(container.find<Scheduler>()) {}

GeofencesMapController::~GeofencesMapController() = default;

void GeofencesMapController::onInit() {
    mapController_ = std::make_unique<MapCameraController>();
    // The map's animations and taps run on the application's clock.
    connect(mapController_.get(), &MapCameraController::attachedChanged, this, [this] {
        // The signal can also arrive with no view attached, hence the check.
        if (mapController_ && mapController_->view())
            mapController_->view()->setScheduler(scheduler_.get());
    });
}

void GeofencesMapController::onClose() {
    // The waiting fit goes first, since it uses the camera.
    fitTimer_.reset();
    mapController_.reset();
}

void GeofencesMapController::centerAllDevices(const QList<QGeoCoordinate>& points) {
    if (points.isEmpty() || !mapController_) return;
    const GeoBounds bounds = GeoBounds::of(points);
    fitTimer_ = scheduler_->singleShot(kFitDelay, [this, bounds] {
        // The covered height is read when the timer fires, not when the fit was asked for: with
        // 200 px covered, the bottom margin is 250 and the others 50.
        if (mapController_)
            mapController_->fitBounds(bounds, QMarginsF(kFitPadding, kFitPadding, kFitPadding,
                                                        kFitPadding + coveredBottom_));
    });
}

void GeofencesMapController::setCoveredBottom(qreal pixels) {
    pixels = std::max<qreal>(0, pixels);
    // qFuzzyCompare is unreliable against 0, so both sides are shifted by 1.
    if (qFuzzyCompare(pixels + 1, coveredBottom_ + 1)) return;
    coveredBottom_ = pixels;
    emit coveredBottomChanged();
}
