#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QHash>
#include <QSet>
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
#include "modules/devices/controllers/fleet_tree_model.h"
#include "modules/devices/controllers/position_loader.h"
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
    // The fleet pane's list: groups, search, sort and the geofence filter.
    Q_PROPERTY(FleetTreeModel* fleetTree READ fleetTree CONSTANT)
    // The user's groups could not be had: the pane lists the devices without them and says so.
    Q_PROPERTY(bool groupsFailed READ groupsFailed NOTIFY groupsChanged)
    // The load of the last positions after the device list: whether it runs, how far it is
    // (positions answered or passed over, of all those asked for) and its line for the home
    // screen, "Cargando posiciones: 12.000 de 50.000".
    Q_PROPERTY(bool positionsLoading READ positionsLoading NOTIFY positionLoadChanged)
    Q_PROPERTY(int positionsLoaded READ positionsLoaded NOTIFY positionLoadChanged)
    Q_PROPERTY(int positionsToLoad READ positionsToLoad NOTIFY positionLoadChanged)
    Q_PROPERTY(QString positionLoadText READ positionLoadText NOTIFY positionLoadChanged)
    // Devices of the last list that could not be read and were left out, and the home
    // screen's line for them ("2 dispositivos no se pudieron leer"; empty when none).
    Q_PROPERTY(int devicesLeftOut READ devicesLeftOut NOTIFY devicesLeftOutChanged)
    Q_PROPERTY(QString devicesLeftOutText READ devicesLeftOutText NOTIFY devicesLeftOutChanged)
public:
    explicit DevicesController(ServiceContainer& container);
    ~DevicesController() override;

    // Loads the device list and stores it; returns true once it is stored (also when the
    // server refused: the store is then empty). The devices' last positions then load in the
    // background (positionsLoading), a few requests at a time, and each batch of answers is
    // merged as it comes: the home screen shows the fleet while its positions arrive. A
    // position that came on the live channel meanwhile is not asked for, and a loaded one that
    // is not newer than it never replaces it.
    QCoro::Task<bool> getDevices();
    bool positionsLoading() const;
    int positionsLoaded() const;
    int positionsToLoad() const;
    QString positionLoadText() const;
    int devicesLeftOut() const { return devicesLeftOut_; }
    QString devicesLeftOutText() const;
    // Calls off the load of positions (requests queued and on the wire); closing the store
    // does it too.
    void stopPositionLoad();
    // Requests the load keeps out at once.
    static constexpr int kPositionRequestsAtOnce = 12;

    const PositionModel* getPosition(qint64 deviceId) const;
    const DeviceModel* getDeviceById(qint64 id) const;
    const EventModel* getLatestEventForDevice(qint64 id) const;
    // The devices the search text and the count bar's filter let through, in the store's order.
    std::vector<DeviceModel> filteredDevices() const;
    std::vector<LatLng> getPositionsFromModels() const;

    // Asks the server for the user's groups (GET /api/groups) and hands them to the fleet
    // pane; a failure keeps the groups there were and sets groupsFailed.
    Q_INVOKABLE void loadGroups();
    bool groupsFailed() const { return groupsFailed_; }

    // Makes the device shown wherever a filter would hide it: the count bar's filter goes when
    // it leaves the device out, and the fleet pane's search and geofence filter likewise.
    Q_INVOKABLE void revealDevice(qint64 id);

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
    FleetTreeModel* fleetTree() { return &fleetTree_; }
    const FleetTreeModel* fleetTree() const { return &fleetTree_; }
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
    void positionLoadChanged();
    void groupsChanged();
    void devicesLeftOutChanged();
    // The load of positions ran to its end (not after a stop).
    void positionLoadFinished();
    // The server answered the load that it no longer knows the session: the load stopped.
    void sessionLost();

protected:
    void onClose() override;

private:
    DeviceModel* findDevice(qint64 id);
    // A batch of the load's answers: each replaces its device's position unless one that is
    // at least as new came on the live channel; one signal of each kind for the batch.
    void mergeLoadedPositions(std::vector<PositionModel>& batch);
    void startPositionLoad(const std::vector<DeviceModel>& list);
    // getDevices' second stage, run only while the store is open: the list stored, then the
    // load of its positions started.
    void receiveDevices(std::vector<DeviceModel> list, int leftOut);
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
    FleetTreeModel fleetTree_;
    bool groupsFailed_ = false;
    std::unique_ptr<PositionLoader> loader_;
    // Devices whose position came on the live channel while the load ran.
    QSet<qint64> liveDuringLoad_;
    int devicesLeftOut_ = 0;
};
