#include "modules/geofences/controller/geofences_controllers.h"

#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/services/session_user.h"
#include "core/services/toast_service.h"
#include "core/utils/geofence_area.h"
#include "data/repositories/geofence_repository.h"

GeofencesControllers::GeofencesControllers(ServiceContainer& container)
    : container_(container), repository_(container.find<GeofenceRepository>()) {}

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
                                                            qint64 id, QString name,
                                                            QList<LatLng> points) {
    auto alive = guard();
    const QString area = convertPointsToStringArea(points);
    auto updated = co_await repository_->updateGeofence(id, name, area, description);
    if (!alive) co_return;
    for (auto& g : geofences_) {
        if (g.id == updated.id) g = updated;
    }
    emit geofencesChanged();
}

QList<LatLng> GeofencesControllers::selectedGeofencePoints() const {
    return selectedGeofence ? parsePolygon(selectedGeofence->area) : QList<LatLng>();
}
