#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "core/utils/lat_lng.h"
#include "data/models/geofence_model.h"

class GeofenceRepository;
class ServiceContainer;

// The signed-in user's geofences, for the whole session.
class GeofencesControllers : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int count READ count NOTIFY geofencesChanged)
public:
    explicit GeofencesControllers(ServiceContainer& container);
    ~GeofencesControllers() override;

    // Loads the user's geofences; false (with a toast) on any failure, keeping the old list.
    QCoro::Task<bool> fetchGeofences();
    QCoro::Task<void> fetchCreateGeofence(std::optional<QString> description, QString name,
                                          QList<LatLng> points);
    QCoro::Task<void> fetchUpdateGeofence(std::optional<QString> description, qint64 id,
                                          QString name, QList<LatLng> points);

    const std::vector<GeofenceModel>& geofences() const { return geofences_; }
    int count() const { return static_cast<int>(geofences_.size()); }
    bool isLoading() const { return isLoading_; }
    std::optional<GeofenceModel> selectedGeofence;
    QList<LatLng> selectedGeofencePoints() const;

signals:
    void geofencesChanged();
    void isLoadingChanged();

private:
    void setLoading(bool on);

    ServiceContainer& container_;
    std::shared_ptr<GeofenceRepository> repository_;
    std::vector<GeofenceModel> geofences_;
    bool isLoading_ = true;
};
