#include "modules/geofences/controller/geofences_controllers.h"

#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/services/session_user.h"
#include "core/services/toast_service.h"
#include "core/utils/geofence_area.h"
#include "data/repositories/geofence_repository.h"
#include "data/repositories/permision_repository.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofence_list_model.h"

GeofencesControllers::GeofencesControllers(ServiceContainer& container)
    : container_(container),
      repository_(container.find<GeofenceRepository>()),
      list_(new GeofenceListModel(*this, this)) {
    connect(this, &GeofencesControllers::geofencesChanged, list_, &GeofenceListModel::reset);
    connect(this, &GeofencesControllers::deviceGeofencesChanged, list_,
            &GeofenceListModel::linksChanged);
}

GeofencesControllers::~GeofencesControllers() = default;

void GeofencesControllers::setLoading(bool on) {
    if (isLoading_ == on) return;
    isLoading_ = on;
    emit isLoadingChanged();
}

QCoro::Task<bool> GeofencesControllers::fetchGeofences() {
    auto alive = guard();
    setLoading(true);
    try {
        const qint64 userId = container_.find<SessionUser>()->userId();
        auto list = co_await repository_->getGeofences(std::nullopt, userId);
        if (!alive) co_return false;
        geofences_ = std::move(list);
        emit geofencesChanged();
        setLoading(false);
        co_return true;
    } catch (const AppException&) {
        if (!alive) co_return false;
        container_.find<ToastService>()->showError(
            QStringLiteral("No se pudieron obtener las geocercas"));
        setLoading(false);
        co_return false;
    }
}

QCoro::Task<void> GeofencesControllers::fetchCreateGeofence(std::optional<QString> description,
                                                            QString name, QList<LatLng> points) {
    auto alive = guard();
    const QString area = convertPointsToStringArea(points);
    auto created = co_await repository_->createGeofence(name, area, description);
    if (!alive) co_return;
    geofences_.push_back(std::move(created));
    emit geofencesChanged();
}

QCoro::Task<void> GeofencesControllers::fetchUpdateGeofence(std::optional<QString> description,
                                                            GeofenceModel geofence, QString name,
                                                            QList<LatLng> points) {
    auto alive = guard();
    geofence.area = convertPointsToStringArea(points);
    geofence.name = name;
    geofence.description = description;
    auto updated = co_await repository_->updateGeofence(std::move(geofence));
    if (!alive) co_return;
    // An id no longer listed (the list was reloaded meanwhile) changes nothing.
    for (auto& g : geofences_) {
        if (g.id == updated.id) g = updated;
    }
    emit geofencesChanged();
}

std::optional<qint64> GeofencesControllers::selectedDeviceId() const {
    if (!container_.isRegistered<DevicesController>()) return std::nullopt;
    auto devices = container_.find<DevicesController>();
    if (!devices->hasSelection()) return std::nullopt;
    return devices->selectedDeviceId();
}

void GeofencesControllers::setLinkBusy(qint64 geofenceId, bool busy) {
    if (busy == busyLinks_.contains(geofenceId)) return;
    if (busy)
        busyLinks_.insert(geofenceId);
    else
        busyLinks_.remove(geofenceId);
    emit deviceGeofencesChanged();
}

QCoro::Task<void> GeofencesControllers::fetchDeviceGeofences() {
    auto alive = guard();
    const quint64 load = ++linksLoad_;
    setLoading(true);
    const std::optional<qint64> deviceId = selectedDeviceId();
    try {
        auto list = co_await repository_->getGeofences(deviceId, std::nullopt);
        // A newer load, or another device's, owns the list now.
        if (!alive || load != linksLoad_) co_return;
        if (selectedDeviceId() == deviceId) {
            deviceGeofences_ = std::move(list);
            emit deviceGeofencesChanged();
        }
    } catch (const AppException&) {
        if (!alive || load != linksLoad_) co_return;
        container_.find<ToastService>()->showError(
            QStringLiteral("No se pudieron obtener las geocercas del dispositivo"));
    }
    setLoading(false);
}

QCoro::Task<void> GeofencesControllers::linkDeviceToGeofence(qint64 deviceId,
                                                             GeofenceModel geofence) {
    auto alive = guard();
    setLinkBusy(geofence.id, true);
    bool done = false;
    try {
        auto permissions = container_.find<PermisionRepository>();
        done = co_await permissions->createPermission(deviceId, geofence.id);
    } catch (const AppException&) {
    }
    if (!alive) co_return;
    setLinkBusy(geofence.id, false);
    if (!done) {
        container_.find<ToastService>()->showError(
            QStringLiteral("No se pudo ligar la geocerca al dispositivo"));
        co_return;
    }
    // The links shown belong to the selected device; a reload may have listed it already.
    if (selectedDeviceId() != deviceId || isLinked(geofence.id)) co_return;
    deviceGeofences_.push_back(std::move(geofence));
    emit deviceGeofencesChanged();
}

QCoro::Task<void> GeofencesControllers::unlinkDeviceFromGeofence(qint64 deviceId,
                                                                 GeofenceModel geofence) {
    auto alive = guard();
    setLinkBusy(geofence.id, true);
    bool done = false;
    try {
        auto permissions = container_.find<PermisionRepository>();
        done = co_await permissions->deletePermission(deviceId, geofence.id);
    } catch (const AppException&) {
    }
    if (!alive) co_return;
    setLinkBusy(geofence.id, false);
    if (!done) {
        container_.find<ToastService>()->showError(
            QStringLiteral("No se pudo quitar la geocerca del dispositivo"));
        co_return;
    }
    if (selectedDeviceId() != deviceId) co_return;
    std::erase_if(deviceGeofences_,
                  [&geofence](const GeofenceModel& g) { return g.id == geofence.id; });
    emit deviceGeofencesChanged();
}

void GeofencesControllers::setLinked(double geofenceId, bool linked) {
    const std::optional<qint64> deviceId = selectedDeviceId();
    if (!deviceId) return;
    const auto it = std::find_if(geofences_.begin(), geofences_.end(), [geofenceId](const auto& g) {
        return double(g.id) == geofenceId;
    });
    if (it == geofences_.end() || isLinkBusy(it->id)) return;
    QCoro::connect(
        linked ? linkDeviceToGeofence(*deviceId, *it) : unlinkDeviceFromGeofence(*deviceId, *it),
        scope(), [] {});
}

void GeofencesControllers::reload() {
    QCoro::connect(fetchGeofences(), scope(), [](bool) {});
}

void GeofencesControllers::reloadDeviceGeofences() {
    QCoro::connect(fetchDeviceGeofences(), scope(), [] {});
}

void GeofencesControllers::selectGeofence(double geofenceId) {
    selectedGeofence.reset();
    for (const auto& g : geofences_)
        if (double(g.id) == geofenceId) selectedGeofence = g;
}

bool GeofencesControllers::isLinked(qint64 geofenceId) const {
    return std::any_of(deviceGeofences_.begin(), deviceGeofences_.end(),
                       [geofenceId](const GeofenceModel& g) { return g.id == geofenceId; });
}

bool GeofencesControllers::isEditableArea(const QString& area) {
    return !parsePolygon(area).isEmpty();
}

QList<LatLng> GeofencesControllers::selectedGeofencePoints() const {
    return selectedGeofence ? parsePolygon(selectedGeofence->area) : QList<LatLng>();
}
