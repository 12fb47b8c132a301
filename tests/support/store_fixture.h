#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "base/manual_scheduler.h"
#include "core/container/service_container.h"
#include "modules/devices/controllers/devices_controller.h"

// A device store on a manual clock (2024-01-15 12:00 UTC), filled the way the live channel
// fills it: socket messages merged as devices, then positions. The fleet fixture holds
// "Camión 3" (id 1, online, a position without attributes), "camioneta" (id 2, offline, no
// position, no last update) and "Auto 1" (id 3, online, moving with ignition on). The store's
// list models run under QAbstractItemModelTester: a broken model contract ends the test.
class QAbstractItemModelTester;

class StoreFixture {
public:
    // With `notifications`, the container also holds the desktop notifications of the session
    // bus, as the application's does, before the store is made.
    explicit StoreFixture(bool notifications = false);
    ~StoreFixture();

    DevicesController& store() { return *store_; }
    ManualScheduler& scheduler() { return *scheduler_; }
    ServiceContainer& container() { return container_; }

    // Merges a socket message's devices, then its positions.
    void merge(const QByteArray& message);
    // Merges fixtures/<name>.
    void mergeFixture(const QString& name);
    // The fleet fixture.
    void loadFleet() { mergeFixture(QStringLiteral("fleet.json")); }

    // A position of a device at 19.5, -99.2, as the server writes it, without an address.
    static nlohmann::ordered_json positionJson(qint64 id, qint64 deviceId,
                                               nlohmann::ordered_json attributes,
                                               double speed = 0.0);
    // A message with one position of a device: `attributes` is a JSON object's text.
    static QByteArray positionMessage(qint64 id, qint64 deviceId, const QByteArray& attributes,
                                      double speed = 0.0,
                                      const std::optional<QString>& address = std::nullopt);
    // A message with one online device of category "car" and no position.
    static QByteArray deviceMessage(qint64 id, const QString& name,
                                    const std::optional<QDateTime>& lastUpdate);

    // Selects without a home map: the selection is set at once.
    void select(qint64 deviceId) { store_->selectDeviceById(deviceId); }

private:
    ServiceContainer container_;
    std::shared_ptr<ManualScheduler> scheduler_;
    std::shared_ptr<DevicesController> store_;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};
