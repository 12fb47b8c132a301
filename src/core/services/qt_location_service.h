#pragma once

#include <QGeoPositionInfoSource>
#include <memory>

#include "core/services/location_service.h"

// The location service over QtPositioning (GeoClue on Linux). Qt 6.4 has no permission API:
// the platform decides per request, so the permission reads as granted until a request is
// refused with an access error, and as denied from then on.
class QtLocationService : public LocationService {
    Q_OBJECT
public:
    explicit QtLocationService(QObject* parent = nullptr);
    ~QtLocationService() override;

    bool isServiceEnabled() override;
    Permission checkPermission() override;
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<LatLng>> currentPosition() override;
    std::unique_ptr<Subscription> positionStream(std::function<void(LatLng)> onUpdate) override;

private:
    QGeoPositionInfoSource* source();

    QGeoPositionInfoSource* source_ = nullptr;
    bool triedSource_ = false;
    bool refused_ = false;
};
