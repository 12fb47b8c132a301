#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "data/models/device_model.h"
#include "data/models/event_model.h"
#include "data/models/position_model.h"
#include "data/utils/lat_lng.h"
#include "modules/devices/controllers/device_filter_model.h"
#include "modules/devices/controllers/device_list_model.h"
#include "modules/devices/controllers/fleet_state_model.h"
#include "modules/devices/controllers/recent_events_model.h"

class DevicesRepository;
class ServiceContainer;

// The in-memory picture of the fleet: every device in the order it was first added, the last
// position and last event of each, the selected device and the device list's search text.
// Filled by getDevices() and kept current by the three live merges.
class DevicesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(QAbstractItemModel* deviceList READ deviceList CONSTANT)
    Q_PROPERTY(QAbstractItemModel* filteredDeviceList READ filteredDeviceList CONSTANT)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedDeviceChanged)
    // A number for the views (QML numbers are doubles, exact for every id below 2^53).
    Q_PROPERTY(double selectedDeviceId READ selectedDeviceNumber NOTIFY selectedDeviceChanged)
    Q_PROPERTY(QString selectedDeviceName READ selectedDeviceName NOTIFY selectedDeviceChanged)
    Q_PROPERTY(RecentEventsModel* recentEvents READ recentEvents CONSTANT)
    // The count bar: devices per state, and the state the drawer and the map filter by.
    Q_PROPERTY(FleetStateModel* fleetStates READ fleetStates CONSTANT)
public:
    explicit DevicesController(ServiceContainer& container);
    ~DevicesController() override;

    // Loads the devices and, all at once, their last positions; merges when all have answered.
    // Returns true when finished (also when the server refused: the store is then empty).
    QCoro::Task<bool> getDevices();

    const PositionModel* getPosition(qint64 deviceId) const;
    const DeviceModel* getDeviceById(qint64 id) const;
    const EventModel* getLatestEventForDevice(qint64 id) const;
    // The devices the search text and the count bar's filter let through, in the store's order.
    std::vector<DeviceModel> filteredDevices() const;
    std::vector<LatLng> getPositionsFromModels() const;

    QCoro::Task<void> selectDevice(DeviceModel device);
    Q_INVOKABLE void selectDeviceById(qint64 id);
    // Selects the device shown at this row of the filtered list (the keyboard's choice in
    // the drawer). False when there is no such row.
    Q_INVOKABLE bool selectFilteredRow(int row);
    Q_INVOKABLE void unselectDevice();
    // Stores a device the server saved and selects it (replaceDevice, then the selection).
    void updateDeviceInList(DeviceModel device);
    // Stores a device the server saved, recoloured from its last position, and hands it to the
    // home map; the selection takes the new record when it is that device and is otherwise
    // left as the user made it.
    void replaceDevice(DeviceModel device);

    void updateDevices(std::vector<DeviceModel> list);
    void updatePositions(std::vector<PositionModel> list);
    void updateEvents(std::vector<EventModel> list);

    const std::vector<DeviceModel>& devices() const { return devices_; }
    const QHash<qint64, PositionModel>& positions() const { return positions_; }
    const QHash<qint64, EventModel>& latestEvents() const { return latestEvents_; }
    const std::optional<DeviceModel>& selectedDevice() const { return selectedDevice_; }
    bool hasSelection() const { return selectedDevice_.has_value(); }
    qint64 selectedDeviceId() const { return selectedDevice_ ? selectedDevice_->id : 0; }
    double selectedDeviceNumber() const { return double(selectedDeviceId()); }
    QString selectedDeviceName() const {
        return selectedDevice_ ? selectedDevice_->name : QString();
    }
    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& query);

    DeviceListModel* deviceList() { return &list_; }
    QAbstractItemModel* filteredDeviceList() { return &filtered_; }
    // The live events of the session, newest first.
    RecentEventsModel* recentEvents() { return &recentEvents_; }
    FleetStateModel* fleetStates() { return &fleetStates_; }
    const FleetStateModel* fleetStates() const { return &fleetStates_; }

    // The title of an event's desktop notification: the device's name and the event's
    // Spanish text; for a device not in the store, "Dispositivo <id>" stands for the name.
    QString eventNotificationTitle(const EventModel& event) const;
    static QString eventNotificationBody(const EventModel& event);

signals:
    void devicesChanged();
    void positionsChanged();
    void latestEventsChanged();
    // Live events as they came, before they are stored (the alarm desk reads them).
    void eventsArrived(const std::vector<EventModel>& events);
    void selectedDeviceChanged();
    void searchQueryChanged();

private:
    DeviceModel* findDevice(qint64 id);
    // getDevices' second stage, run only while the store is open: the list's positions, then
    // all of it stored at once.
    QCoro::Task<bool> receiveDevices(std::vector<DeviceModel> list);
    void storeDevices(std::vector<DeviceModel> list);

    ServiceContainer& container_;
    std::shared_ptr<DevicesRepository> repository_;
    std::vector<DeviceModel> devices_;
    QHash<qint64, std::size_t> deviceIndex_;
    QHash<qint64, PositionModel> positions_;
    std::vector<qint64> positionOrder_;
    QHash<qint64, EventModel> latestEvents_;
    std::optional<DeviceModel> selectedDevice_;
    QString searchQuery_;
    DeviceListModel list_;
    FleetStateModel fleetStates_;
    DeviceFilterModel filtered_;
    RecentEventsModel recentEvents_;
};
