#include "store_fixture.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <nlohmann/json.hpp>

#include "core/config/app_config.h"
#include "core/config/local_notifications.h"
#include "core/services/api_service.h"
#include "data/models/socket_model.h"
#include "data/repositories/devices_repository.h"
#include "data/utils/date_text.h"

namespace {
using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) {
    return text.toStdString();
}
}  // namespace

StoreFixture::StoreFixture(bool notifications) : scheduler_(std::make_shared<ManualScheduler>()) {
    container_.putInstance<AppConfig>([] { return std::make_shared<AppConfig>(); }, true);
    container_.putInstance<Scheduler>([s = scheduler_] { return s; }, true);
    container_.lazyPut<ApiService>([this] {
        return std::make_shared<ApiService>(container_, container_.find<Scheduler>(), std::nullopt);
    });
    container_.lazyPut<DevicesRepository>(
        [this] { return std::make_shared<DevicesRepository>(container_.find<ApiService>()); });
    if (notifications) {
        container_
            .putInstance<LocalNotifications>([] { return std::make_shared<LocalNotifications>(); },
                                             true)
            ->initializeLocalNotificaitons(QStringLiteral("Velmo"));
    }
    store_ = std::make_shared<DevicesController>(container_);
    // What builds on the store (the alarm desk) finds it where the application keeps it.
    container_.putInstance<DevicesController>([s = store_] { return s; }, true);
    store_->deviceList()->setClock([s = scheduler_] { return s->now(); });
    for (QAbstractItemModel* model :
         {static_cast<QAbstractItemModel*>(store_->deviceList()), store_->filteredDeviceList(),
          static_cast<QAbstractItemModel*>(store_->fleetTree())}) {
        testers_.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal));
    }
}

StoreFixture::~StoreFixture() {
    testers_.clear();  // before the models they watch
}

void StoreFixture::merge(const QByteArray& message) {
    SocketModel model = SocketModel::fromText(message);
    // A message may carry either part, both or neither. Devices go first so that a position
    // arriving in the same message as its device finds it in the store.
    if (model.devices) store_->updateDevices(std::move(*model.devices));
    if (model.positions) store_->updatePositions(std::move(*model.positions));
}

void StoreFixture::mergeFixture(const QString& name) {
    QFile file(QStringLiteral(VELMO_DEVICE_VIEW_FIXTURES "/") + name);
    // Stops the whole program: an absent fixture would otherwise look like an empty fleet.
    if (!file.open(QIODevice::ReadOnly)) qFatal("fixture %s missing", qPrintable(name));
    merge(file.readAll());
}

Json StoreFixture::positionJson(qint64 id, qint64 deviceId, Json attributes, double speed) {
    return {{"id", id},
            {"attributes", std::move(attributes)},
            {"deviceId", deviceId},
            {"protocol", "osmand"},
            {"serverTime", "2024-01-15T11:59:00.000Z"},
            {"deviceTime", "2024-01-15T11:59:00.000Z"},
            {"fixTime", "2024-01-15T11:59:00.000Z"},
            {"outdated", false},
            {"valid", true},
            {"latitude", 19.5},
            {"longitude", -99.2},
            {"altitude", 2240.0},
            {"speed", speed},
            {"course", 45.0},
            {"address", nullptr},
            {"accuracy", 0.0},
            {"network", nullptr}};
}

QByteArray StoreFixture::positionMessage(qint64 id, qint64 deviceId, const QByteArray& attributes,
                                         double speed, const std::optional<QString>& address) {
    Json position = positionJson(id, deviceId, Json::parse(attributes.toStdString()), speed);
    if (address) position["address"] = utf8(*address);
    return QByteArray::fromStdString(Json{{"positions", Json::array({position})}}.dump());
}

QByteArray StoreFixture::deviceMessage(qint64 id, const QString& name,
                                       const std::optional<QDateTime>& lastUpdate) {
    // The unique id follows from the id, so devices with different ids differ in both: id 7 gets
    // "200007". A missing lastUpdate is written as null.
    Json device = {{"id", id},
                   {"attributes", Json::object()},
                   {"groupId", 0},
                   {"calendarId", 0},
                   {"name", utf8(name)},
                   {"uniqueId", std::to_string(200000 + id)},
                   {"status", "online"},
                   {"lastUpdate", lastUpdate ? Json(utf8(toIsoText(*lastUpdate))) : Json()},
                   {"positionId", nullptr},
                   {"phone", nullptr},
                   {"model", nullptr},
                   {"contact", nullptr},
                   {"category", "car"},
                   {"disabled", false},
                   {"expirationTime", nullptr}};
    return QByteArray::fromStdString(Json{{"devices", Json::array({device})}}.dump());
}
