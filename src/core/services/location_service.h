#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "records/utils/lat_lng.h"

// The operating system's location: whether the service is on, the permission, one fix and
// a stream of updates.
class LocationService : public QObject {
    Q_OBJECT
public:
    enum class Permission { granted, denied, deniedForever, unknown };

    // A running stream of updates; destroying it stops the stream.
    class Subscription {
    public:
        virtual ~Subscription() = default;
    };

    using QObject::QObject;

    virtual bool isServiceEnabled() = 0;
    virtual Permission checkPermission() = 0;
    // Asks the user; returns the answer.
    virtual QCoro::Task<Permission> requestPermission() = 0;
    // One current fix; none when it failed.
    virtual QCoro::Task<std::optional<LatLng>> currentPosition() = 0;
    // Calls onUpdate with every new fix until the subscription is destroyed.
    virtual std::unique_ptr<Subscription> positionStream(std::function<void(LatLng)> onUpdate) = 0;
};
