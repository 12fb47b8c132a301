#pragma once

#include <QQuickWindow>
#include <QStringList>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/manual_scheduler.h"
#include "core/container/service_container.h"
#include "core/services/location_service.h"
#include "map/map_view.h"

class DevicesController;
class HomeMapController;
class HomeUiController;

// The operating system's location as a test sets it up.
class FakeLocationService : public LocationService {
    Q_OBJECT
public:
    bool enabled = true;
    Permission permission = Permission::granted;
    Permission answer = Permission::granted;  // what the user answers when asked
    std::optional<LatLng> fix = LatLng{19.5, -99.2};
    int requests = 0;
    int liveStreams = 0;
    std::function<void(LatLng)> stream;
    // When set, the user answers the permission request only at giveAnswer().
    bool holdAnswer = false;
    void giveAnswer() { emit answerGiven(); }

    bool isServiceEnabled() override { return enabled; }
    Permission checkPermission() override { return permission; }
    QCoro::Task<Permission> requestPermission() override;
    QCoro::Task<std::optional<LatLng>> currentPosition() override;
    std::unique_ptr<Subscription> positionStream(std::function<void(LatLng)> onUpdate) override;

signals:
    void answerGiven();
};

// A device store and the home route's controllers in a container with virtual time, and a
// map view of 800 x 600 in an offscreen window attached to the home map's camera.
class HomeFixture : public QObject {
    Q_OBJECT
public:
    HomeFixture();
    ~HomeFixture() override;

    // Devices with the given ids; positions for the ones in `placed` (id -> lat, lng).
    void addDevices(const QList<qint64>& ids);
    void addPosition(qint64 id, double latitude, double longitude, double course = 0);
    void addEvent(qint64 id, qint64 eventId, const QString& type, const QString& alarm = {});

    // Looks up the home map's controller (its first lookup starts it) and shows the view.
    HomeMapController* startMap();
    void advance(std::chrono::milliseconds by) { scheduler->advance(by); }

    ServiceContainer container;
    ManualScheduler* scheduler = nullptr;
    std::shared_ptr<FakeLocationService> location;
    std::shared_ptr<DevicesController> devices;
    QStringList toasts;
    QQuickWindow window;
    MapView* view = nullptr;
};

nlohmann::ordered_json deviceJson(qint64 id, const QString& name);
nlohmann::ordered_json positionJson(qint64 id, qint64 deviceId, double latitude, double longitude,
                                    double course = 0);
