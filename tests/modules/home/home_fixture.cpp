#include "home_fixture.h"

#include <qcoro/qcorosignal.h>

#include "core/config/app_config.h"
#include "core/services/api_service.h"
#include "core/services/toast_service.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "repositories/devices_repository.h"

namespace {

// Its lifetime stands for the stream's: liveStreams goes up on construction and down on
// destruction. The owner is held by raw pointer, so it must outlive the subscription.
class FakeSubscription : public LocationService::Subscription {
public:
    explicit FakeSubscription(FakeLocationService* owner) : owner_(owner) { ++owner_->liveStreams; }
    ~FakeSubscription() override {
        --owner_->liveStreams;
        // Calling an empty std::function throws, so a test must check stream before sending a
        // position once the subscription has gone.
        owner_->stream = nullptr;
    }

private:
    FakeLocationService* owner_;
};

}  // namespace

QCoro::Task<LocationService::Permission> FakeLocationService::requestPermission() {
    // Counted before any wait, so a test can see that the request is pending.
    ++requests;
    // With holdAnswer set, the coroutine suspends until giveAnswer() emits the signal. The answer
    // is read only after that, so a test can still change it while the request waits.
    if (holdAnswer) co_await qCoro(this, &FakeLocationService::answerGiven);
    permission = answer;
    co_return answer;
}

QCoro::Task<std::optional<LatLng>> FakeLocationService::currentPosition() {
    co_return fix;
}

std::unique_ptr<LocationService::Subscription> FakeLocationService::positionStream(
    std::function<void(LatLng)> onUpdate) {
    stream = std::move(onUpdate);
    return std::make_unique<FakeSubscription>(this);
}

// The uniqueId is derived from the id: 7 gives "9007".
nlohmann::ordered_json deviceJson(qint64 id, const QString& name) {
    return {{"id", id},
            {"attributes", nlohmann::ordered_json::object()},
            {"groupId", 0},
            {"calendarId", 0},
            {"name", name.toStdString()},
            {"uniqueId", std::to_string(9000 + id)},
            {"status", "online"},
            {"lastUpdate", "2024-05-01T10:00:00.000Z"},
            {"positionId", id},
            {"phone", nullptr},
            {"model", nullptr},
            {"contact", nullptr},
            {"category", "truck"},
            {"disabled", false}};
}

nlohmann::ordered_json positionJson(qint64 id, qint64 deviceId, double latitude, double longitude,
                                    double course) {
    return {{"id", id},
            {"attributes", {{"ignition", true}, {"motion", true}}},
            {"deviceId", deviceId},
            {"protocol", "osmand"},
            {"serverTime", "2024-05-01T10:00:01.000Z"},
            {"deviceTime", "2024-05-01T10:00:00.000Z"},
            {"fixTime", "2024-05-01T10:00:00.000Z"},
            {"outdated", false},
            {"valid", true},
            {"latitude", latitude},
            {"longitude", longitude},
            {"altitude", 10.0},
            {"speed", 12.0},
            {"course", course},
            {"address", nullptr},
            {"accuracy", 5.0},
            {"network", nullptr},
            {"geofenceIds", nullptr}};
}

HomeFixture::HomeFixture() {
    container.putInstance<AppConfig>([] { return std::make_shared<AppConfig>(); }, true);
    container.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
    scheduler = static_cast<ManualScheduler*>(container.find<Scheduler>().get());
    auto toastService = container.putInstance<ToastService>(
        [this] { return std::make_shared<ToastService>(*scheduler); }, true);
    connect(toastService.get(), &ToastService::shown, this,
            [this](const QString& title, const QString& message) {
                toasts << title + QStringLiteral(": ") + message;
            });
    location = container.putInstance<FakeLocationService>(
        [] { return std::make_shared<FakeLocationService>(); }, true);
    container.putInstance<LocationService>([this] { return location; }, true);
    container.lazyPut<ApiService>([this] {
        return std::make_shared<ApiService>(container, container.find<Scheduler>(), std::nullopt);
    });
    container.lazyPut<DevicesRepository>(
        [this] { return std::make_shared<DevicesRepository>(container.find<ApiService>()); });
    devices = container.putInstance<DevicesController>(
        [this] { return std::make_shared<DevicesController>(container); }, true);
    container.lazyPut<HomeUiController>([] { return std::make_shared<HomeUiController>(); });
    container.lazyPut<HomeMapController>(
        [this] { return std::make_shared<HomeMapController>(container); });
    container.lazyPut<HomeMapLink>(
        [this]() -> std::shared_ptr<HomeMapLink> { return container.find<HomeMapController>(); });
    window.resize(800, 600);
}

HomeFixture::~HomeFixture() {
    // The view uses the controller's map controller, so it goes first. If startMap was never
    // called, view is null and the delete does nothing.
    delete view;
    container.remove<HomeMapLink>(true);
    container.remove<HomeMapController>(true);
}

void HomeFixture::addDevices(const QList<qint64>& ids) {
    std::vector<DeviceModel> list;
    for (qint64 id : ids)
        list.push_back(DeviceModel::fromJson(deviceJson(id, QStringLiteral("Unidad %1").arg(id))));
    devices->updateDevices(std::move(list));
}

void HomeFixture::addPosition(qint64 id, double latitude, double longitude, double course) {
    // Shared by all fixtures in the process: the first position gets id 1001, and no later one
    // repeats an id.
    static qint64 next = 1000;
    devices->updatePositions(
        {PositionModel::fromJson(positionJson(++next, id, latitude, longitude, course))});
}

void HomeFixture::addEvent(qint64 id, qint64 eventId, const QString& type, const QString& alarm) {
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();
    // Without an alarm the key is left out altogether, not sent as an empty string.
    if (!alarm.isEmpty()) attributes["alarm"] = alarm.toStdString();
    devices->updateEvents({EventModel::fromJson({{"id", eventId},
                                                 {"type", type.toStdString()},
                                                 {"deviceId", id},
                                                 {"positionId", 0},
                                                 {"eventTime", "2024-05-01T10:00:00.000Z"},
                                                 {"attributes", attributes}})});
}

HomeMapController* HomeFixture::startMap() {
    auto controller = container.find<HomeMapController>();
    view = new MapView(window.contentItem());
    view->setSize(QSizeF(800, 600));
    // Size and camera are set before the controller is attached, so it meets a view that already
    // has both.
    view->moveTo(QGeoCoordinate(24.262996, -101.483663), 5);
    view->setController(controller->mapController());
    window.show();
    return controller.get();
}
