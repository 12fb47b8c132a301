#include "modules/geofences/controller/geofences_controllers.h"

#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/services/server_refusal.h"
#include "core/services/session_user.h"
#include "core/services/session_watch.h"
#include "core/services/toast_service.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofence_list_model.h"
#include "records/errors/app_exception.h"
#include "records/utils/geofence_area.h"
#include "repositories/geofence_repository.h"
#include "repositories/permision_repository.h"

namespace {

// Links a device to a geofence, or unlinks it, and says whether the server took the change:
// any failure, the repository's lookup included, is a no. The container is used before the
// first wait only; the repository is held until the answer.
// Nothing when the server made the change; otherwise the toast that says it did not, with the
// server's reason when it refused.
QCoro::Task<std::optional<QString>> changeLink(ServiceContainer& container, bool link,
                                               qint64 deviceId, qint64 geofenceId) {
    const QString failure = link ? QStringLiteral("No se pudo ligar la geocerca al dispositivo")
                                 : QStringLiteral("No se pudo quitar la geocerca del dispositivo");
    try {
        auto permissions = container.find<PermisionRepository>();
        auto change = link ? permissions->createPermission(deviceId, geofenceId)
                           : permissions->deletePermission(deviceId, geofenceId);
        co_await std::move(change);
        co_return std::nullopt;
    } catch (const AppException& e) {
        co_return ServerRefusal::describe(failure, e);
    }
}

}  // namespace

GeofencesControllers::GeofencesControllers(ServiceContainer& container)
    : container_(container),
      repository_(container.find<GeofenceRepository>()),
      list_(new GeofenceListModel(*this, this)) {
    connect(this, &GeofencesControllers::geofencesChanged, list_, &GeofenceListModel::reset);
    connect(this, &GeofencesControllers::deviceGeofencesChanged, list_,
            &GeofenceListModel::linksChanged);
    // "En la geocerca": the devices' latest positions say which geofences hold them.
    if (container.isRegistered<DevicesController>())
        list_->setDevices(container.find<DevicesController>().get());
    rights_ = AccountRights::in(container);
    if (rights_)
        connect(rights_.get(), &AccountRights::changed, this, &GeofencesControllers::rightsChanged);
    if (container.isRegistered<SessionWatch>()) sessionWatch_ = container.find<SessionWatch>();
}

bool GeofencesControllers::retryWhenResumed(std::function<void()> again) {
    return sessionWatch_ && sessionWatch_->retryWhenResumed(scope(), std::move(again));
}

GeofencesControllers::~GeofencesControllers() = default;

// isLoading_ starts as true, so the setLoading(true) of the very first load emits nothing; the
// first signal comes when that load ends.
void GeofencesControllers::setLoading(bool on) {
    if (isLoading_ == on) return;
    isLoading_ = on;
    emit isLoadingChanged();
}

QCoro::Task<bool> GeofencesControllers::fetchGeofences() {
    setLoading(true);
    // The container is used as the request starts only: a session user it does not know fails
    // the load.
    auto waiting = whenOpen(attempt([repository = repository_, &container = container_] {
                                return repository->getGeofences(
                                    std::nullopt, container.find<SessionUser>()->userId());
                            }),
                            [this](Attempt<std::vector<GeofenceModel>> list) {
                                try {
                                    geofences_ = list.take();
                                    emit geofencesChanged();
                                    setLoading(false);
                                    return true;
                                } catch (const AppException&) {
                                    // Refused with the session: loading under the dialog.
                                    if (retryWhenResumed([this] { reload(); })) return false;
                                    container_.find<ToastService>()->showError(
                                        QStringLiteral("No se pudieron obtener las geocercas"));
                                    setLoading(false);
                                    return false;
                                }
                            });
    const std::optional<bool> stored = co_await std::move(waiting);
    co_return stored.value_or(false);
}

QCoro::Task<void> GeofencesControllers::fetchCreateGeofence(std::optional<QString> description,
                                                            QString name, QList<LatLng> points) {
    // The points are converted while the arguments are evaluated, so a refused polygon ends here
    // before a request is made.
    co_await fetchCreateGeofence(std::move(description), std::move(name),
                                 convertPointsToStringArea(points));
}

// Unlike the loads, the callback receives the created record itself and not an Attempt, so it has
// no failure branch: it shows no toast and leaves isLoading alone. The new record goes to the end
// of the list.
QCoro::Task<void> GeofencesControllers::fetchCreateGeofence(std::optional<QString> description,
                                                            QString name, QString area) {
    auto waiting = whenOpen(holding([repository = repository_, name, area, description] {
                                return repository->createGeofence(name, area, description);
                            }),
                            [this](GeofenceModel created) {
                                geofences_.push_back(std::move(created));
                                emit geofencesChanged();
                            });
    co_await std::move(waiting);
}

QCoro::Task<void> GeofencesControllers::fetchUpdateGeofence(std::optional<QString> description,
                                                            GeofenceModel geofence, QString name,
                                                            QList<LatLng> points) {
    co_await fetchUpdateGeofence(std::move(description), std::move(geofence), std::move(name),
                                 convertPointsToStringArea(points));
}

QCoro::Task<void> GeofencesControllers::fetchUpdateGeofence(std::optional<QString> description,
                                                            GeofenceModel geofence, QString name,
                                                            QString area) {
    // Only this by-value copy is edited. The listed record keeps its old values until the server
    // answers, and is then replaced by the server's version, not by this one.
    geofence.area = std::move(area);
    geofence.name = name;
    geofence.description = description;
    auto waiting = whenOpen(holding([repository = repository_, geofence = std::move(geofence)] {
                                return repository->updateGeofence(geofence);
                            }),
                            [this](const GeofenceModel& updated) {
                                // An id no longer listed (the list was reloaded meanwhile) changes
                                // nothing.
                                for (auto& g : geofences_) {
                                    if (g.id == updated.id) g = updated;
                                }
                                emit geofencesChanged();
                            });
    co_await std::move(waiting);
}

std::optional<qint64> GeofencesControllers::selectedDeviceId() const {
    // Asking isRegistered first keeps find from being called for a store that is not there. No
    // store and no selection give the same answer, none.
    if (!container_.isRegistered<DevicesController>()) return std::nullopt;
    auto devices = container_.find<DevicesController>();
    if (!devices->hasSelection()) return std::nullopt;
    return devices->selectedDeviceId();
}

void GeofencesControllers::setLinkBusy(qint64 geofenceId, bool busy) {
    // Returns when the set already says what is asked, so the signal marks real changes only. Busy
    // state shares the links' signal, which is why cards refresh both when a request starts and
    // when it ends.
    if (busy == busyLinks_.contains(geofenceId)) return;
    if (busy)
        busyLinks_.insert(geofenceId);
    else
        busyLinks_.remove(geofenceId);
    emit deviceGeofencesChanged();
}

QCoro::Task<void> GeofencesControllers::fetchDeviceGeofences() {
    const quint64 load = ++linksLoad_;
    setLoading(true);
    const std::optional<qint64> deviceId = selectedDeviceId();
    auto waiting = whenOpen(attempt([repository = repository_, deviceId] {
                                return repository->getGeofences(deviceId, std::nullopt);
                            }),
                            [this, load, deviceId](Attempt<std::vector<GeofenceModel>> list) {
                                // A newer load, or another device's, owns the list now.
                                if (load != linksLoad_) return;
                                try {
                                    auto links = list.take();
                                    if (selectedDeviceId() == deviceId) {
                                        deviceGeofences_ = std::move(links);
                                        emit deviceGeofencesChanged();
                                    }
                                } catch (const AppException&) {
                                    if (retryWhenResumed([this] { reloadDeviceGeofences(); }))
                                        return;
                                    container_.find<ToastService>()->showError(QStringLiteral(
                                        "No se pudieron obtener las geocercas del dispositivo"));
                                }
                                setLoading(false);
                            });
    co_await std::move(waiting);
}

QCoro::Task<void> GeofencesControllers::linkDeviceToGeofence(qint64 deviceId,
                                                             GeofenceModel geofence) {
    const qint64 geofenceId = geofence.id;
    setLinkBusy(geofenceId, true);
    auto waiting = whenOpen(changeLink(container_, true, deviceId, geofenceId),
                            [this, deviceId, geofence = std::move(geofence)](
                                const std::optional<QString>& failed) mutable {
                                setLinkBusy(geofence.id, false);
                                if (failed) {
                                    container_.find<ToastService>()->showError(*failed);
                                    return;
                                }
                                // The links shown belong to the selected device; a reload may have
                                // listed it already.
                                if (selectedDeviceId() != deviceId || isLinked(geofence.id)) return;
                                deviceGeofences_.push_back(std::move(geofence));
                                emit deviceGeofencesChanged();
                            });
    co_await std::move(waiting);
}

QCoro::Task<void> GeofencesControllers::unlinkDeviceFromGeofence(qint64 deviceId,
                                                                 GeofenceModel geofence) {
    const qint64 geofenceId = geofence.id;
    setLinkBusy(geofenceId, true);
    auto waiting = whenOpen(
        changeLink(container_, false, deviceId, geofenceId),
        [this, deviceId, geofenceId](const std::optional<QString>& failed) {
            setLinkBusy(geofenceId, false);
            if (failed) {
                container_.find<ToastService>()->showError(*failed);
                return;
            }
            if (selectedDeviceId() != deviceId) return;
            std::erase_if(deviceGeofences_,
                          [geofenceId](const GeofenceModel& g) { return g.id == geofenceId; });
            emit deviceGeofencesChanged();
        });
    co_await std::move(waiting);
}

void GeofencesControllers::setLinked(double geofenceId, bool linked) {
    if (!canEdit()) return;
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
    // The result can be dropped because fetchGeofences has already shown a toast for a failure.
    QCoro::connect(fetchGeofences(), scope(), [](bool) {});
}

void GeofencesControllers::reloadDeviceGeofences() {
    QCoro::connect(fetchDeviceGeofences(), scope(), [] {});
}

void GeofencesControllers::selectGeofence(double geofenceId) {
    // Cleared first, so an id that is not listed leaves no selection instead of the previous one.
    // What is stored is a copy: later reloads or updates of the list do not change it.
    selectedGeofence.reset();
    for (const auto& g : geofences_)
        if (double(g.id) == geofenceId) selectedGeofence = g;
}

bool GeofencesControllers::isLinked(qint64 geofenceId) const {
    return std::any_of(deviceGeofences_.begin(), deviceGeofences_.end(),
                       [geofenceId](const GeofenceModel& g) { return g.id == geofenceId; });
}

bool GeofencesControllers::isEditableArea(const QString& area) {
    // An empty point list is how parsePolygon says the text is no polygon; parseCircle is tried
    // only then.
    return !parsePolygon(area).isEmpty() || parseCircle(area).has_value();
}

QList<LatLng> GeofencesControllers::selectedGeofencePoints() const {
    // An empty list can mean no selection or an area that parsePolygon reads no points from.
    return selectedGeofence ? parsePolygon(selectedGeofence->area) : QList<LatLng>();
}
