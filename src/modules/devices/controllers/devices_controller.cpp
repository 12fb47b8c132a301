#include "modules/devices/controllers/devices_controller.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/config/local_notifications.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "data/repositories/devices_repository.h"
#include "data/repositories/groups_repository.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "data/utils/device_utils.h"
#include "data/utils/event_util.h"
#include "data/utils/map_helpers.h"
#include "data/utils/number_text.h"
#include "modules/devices/controllers/home_map_link.h"

namespace {

// The home map's flight to the position; without a home map there is no flight to wait for.
QCoro::Task<bool> flyTo(std::shared_ptr<HomeMapLink> map, PositionModel target) {
    // True counts as having arrived, so a device can be selected while no home map is registered.
    if (!map) co_return true;
    const bool arrived = co_await map->centerToDevice(std::move(target), 18);
    co_return arrived;
}

}  // namespace

DevicesController::DevicesController(ServiceContainer& container)
    : container_(container),
      repository_(container.find<DevicesRepository>()),
      list_(*this),
      filtered_(*this),
      fleetTree_(*this, list_),
      loader_(std::make_unique<PositionLoader>(repository_, kPositionRequestsAtOnce)) {
    connect(loader_.get(), &PositionLoader::arrived, this,
            [this](std::vector<PositionModel>& batch) { mergeLoadedPositions(batch); });
    connect(loader_.get(), &PositionLoader::progressed, this,
            &DevicesController::positionLoadChanged);
    connect(loader_.get(), &PositionLoader::finished, this, [this] {
        liveDuringLoad_.clear();
        emit positionLoadFinished();
    });
    connect(loader_.get(), &PositionLoader::sessionLost, this, [this] {
        liveDuringLoad_.clear();
        qWarning().noquote() << "Carga de posiciones detenida: el servidor no reconoce la sesión";
        emit sessionLost();
    });
    // The rows' "hace ..." texts read the application's clock.
    if (container.isRegistered<Scheduler>())
        list_.setClock([s = container.find<Scheduler>()] { return s->now(); });
    filtered_.setSourceModel(&list_);
    connect(&fleetStates_, &FleetStateModel::filterChanged, this, [this] {
        filtered_.refilter();
        fleetTree_.stateFilterChanged();
    });
    connect(this, &DevicesController::selectedDeviceChanged, this,
            [this] { fleetTree_.selectionChanged(selectedDeviceId()); });
    // A geofence's units chosen in the geofence list filter the drawer too.
    connect(&fleetTree_, &FleetTreeModel::geofenceFilterChanged, this,
            [this] { filtered_.refilter(); });
    // A click on an event's desktop notification selects its device (a device that is gone
    // selects nothing).
    if (container.isRegistered<LocalNotifications>()) {
        connect(container.find<LocalNotifications>().get(), &LocalNotifications::deviceActivated,
                this, [this](qint64 deviceId) {
                    if (!isClosed()) selectDeviceById(deviceId);
                });
    }
}

DevicesController::~DevicesController() = default;

void DevicesController::onClose() {
    // No request of the load outlives the store.
    stopPositionLoad();
}

// The pointer leads into devices_, so it holds only until a device is added or the list is stored
// anew. Changes made through it must be followed by the row's signal.
DeviceModel* DevicesController::findDevice(qint64 id) {
    auto it = deviceIndex_.constFind(id);
    return it == deviceIndex_.constEnd() ? nullptr : &devices_[*it];
}

const DeviceModel* DevicesController::getDeviceById(qint64 id) const {
    auto it = deviceIndex_.constFind(id);
    return it == deviceIndex_.constEnd() ? nullptr : &devices_[*it];
}

// Null when no position of the device is known. Do not keep the pointer across a change of
// positions_, which may move its entries.
const PositionModel* DevicesController::getPosition(qint64 deviceId) const {
    auto it = positions_.constFind(deviceId);
    return it == positions_.constEnd() ? nullptr : &*it;
}

const EventModel* DevicesController::getLatestEventForDevice(qint64 id) const {
    auto it = latestEvents_.constFind(id);
    return it == latestEvents_.constEnd() ? nullptr : &*it;
}

QCoro::Task<bool> DevicesController::getDevices() {
    auto waiting =
        whenOpen(holding([repository = repository_] { return repository->getDevices(); }),
                 [this](DevicesRepository::DeviceList list) {
                     receiveDevices(std::move(list.devices), list.leftOut);
                 });
    const bool stored = co_await std::move(waiting);
    co_return stored;
}

void DevicesController::receiveDevices(std::vector<DeviceModel> list, int leftOut) {
    if (leftOut != devicesLeftOut_) {
        devicesLeftOut_ = leftOut;
        emit devicesLeftOutChanged();
    }
    // The list replaces the fleet, positions included: the load that follows brings them, so a
    // device whose position cannot be had has none, not one kept from an earlier list. An empty
    // list (the server refused it) leaves the positions there were.
    if (!list.empty() && !positions_.isEmpty()) {
        positions_.clear();
        positionOrder_.clear();
        emit positionsChanged();
    }
    storeDevices(std::move(list));
    startPositionLoad(devices_);
}

void DevicesController::startPositionLoad(const std::vector<DeviceModel>& list) {
    liveDuringLoad_.clear();
    std::vector<PositionLoader::Wanted> wanted;
    wanted.reserve(list.size());
    for (const auto& device : list) {
        if (const auto id = device.lastPositionId()) wanted.push_back({device.id, *id});
    }
    // A device whose position came on the live channel meanwhile needs no request.
    loader_->start(std::move(wanted), [this](qint64 id) { return !liveDuringLoad_.contains(id); });
    emit positionLoadChanged();
}

void DevicesController::stopPositionLoad() {
    const bool wasLoading = loader_->running();
    loader_->stop();
    liveDuringLoad_.clear();
    if (wasLoading) emit positionLoadChanged();
}

bool DevicesController::positionsLoading() const {
    return loader_->running();
}

int DevicesController::positionsLoaded() const {
    return loader_->done();
}

int DevicesController::positionsToLoad() const {
    return loader_->total();
}

QString DevicesController::devicesLeftOutText() const {
    if (devicesLeftOut_ <= 0) return {};
    if (devicesLeftOut_ == 1) return QStringLiteral("1 dispositivo no se pudo leer");
    return QStringLiteral("%1 dispositivos no se pudieron leer").arg(formatCount(devicesLeftOut_));
}

QString DevicesController::positionLoadText() const {
    return QStringLiteral("Cargando posiciones: %1 de %2")
        .arg(formatCount(positionsLoaded()), formatCount(positionsToLoad()));
}

void DevicesController::mergeLoadedPositions(std::vector<PositionModel>& batch) {
    if (isClosed() || batch.empty()) return;
    std::shared_ptr<HomeMapLink> map;
    if (container_.isRegistered<HomeMapLink>()) map = container_.find<HomeMapLink>();
    // Device ids whose marker moves; the markers are made after the loop, since an insertion
    // into the hash may move its entries.
    std::vector<qint64> moved;
    moved.reserve(batch.size());
    bool stored = false;
    for (auto& position : batch) {
        const qint64 id = position.deviceId;
        auto current = positions_.find(id);
        if (current != positions_.end()) {
            // The live channel's position stays unless the loaded one is newer.
            if (liveDuringLoad_.contains(id) && !(position.fixTime > current->fixTime)) continue;
            *current = std::move(position);
        } else {
            positionOrder_.push_back(id);
            current = positions_.insert(id, std::move(position));
        }
        stored = true;
        DeviceModel* device = findDevice(id);
        if (!device) continue;
        device->statusColor = getDeviceStatusColor(*device, &*current);
        fleetStates_.update(*device, &*current);
        list_.changed(id);
        if (map) moved.push_back(id);
    }
    if (!stored) return;
    fleetStates_.flush();
    emit positionsChanged();
    if (!map || moved.empty()) return;
    std::vector<DeviceMarker> markers;
    markers.reserve(moved.size());
    for (qint64 id : moved) markers.push_back(getMarker(*findDevice(id), positions_[id]));
    map->setMarkers(std::move(markers));
}

// Replaces the whole list and keeps one record per id. For ids 5, 7, 5 the second 5 overwrites the
// first in slot 0 and 7 stays in slot 1, so the ids given to the list model are distinct.
void DevicesController::storeDevices(std::vector<DeviceModel> list) {
    devices_.clear();
    deviceIndex_.clear();
    for (auto& device : list) {
        auto it = deviceIndex_.constFind(device.id);
        if (it != deviceIndex_.constEnd()) {
            devices_[*it] = std::move(device);
        } else {
            deviceIndex_.insert(device.id, devices_.size());
            devices_.push_back(std::move(device));
        }
    }
    std::vector<qint64> ids;
    ids.reserve(devices_.size());
    // The counts are rebuilt from nothing and flushed once after the loop. The list model is reset
    // last, since its views and the filter then read the finished records.
    fleetStates_.reset();
    for (const auto& device : devices_) {
        ids.push_back(device.id);
        fleetStates_.update(device, getPosition(device.id));
    }
    fleetStates_.flush();
    list_.reset(std::move(ids));
    emit devicesChanged();
}

// Applies the same two tests as DeviceFilterModel, but returns copies in the store's order, so the
// result stays valid when the store changes.
std::vector<DeviceModel> DevicesController::filteredDevices() const {
    std::vector<DeviceModel> out;
    for (const auto& d : devices_) {
        if (!searchQuery_.isEmpty() && !d.name.contains(searchQuery_, Qt::CaseInsensitive))
            continue;
        if (fleetStates_.accepts(d, getPosition(d.id))) out.push_back(d);
    }
    return out;
}

std::vector<LatLng> DevicesController::getPositionsFromModels() const {
    std::vector<LatLng> out;
    out.reserve(positionOrder_.size());
    // Every id in positionOrder_ has an entry in positions_, because both are filled together. A
    // position whose device has no record is included as well.
    for (qint64 id : positionOrder_) {
        const auto& p = positions_[id];
        out.push_back({p.latitude, p.longitude});
    }
    return out;
}

void DevicesController::setSearchQuery(const QString& query) {
    if (searchQuery_ == query) return;
    searchQuery_ = query;
    // The filter takes the text before the signal, so a listener already finds the new rows.
    filtered_.setSearchText(query);
    emit searchQueryChanged();
}

// Takes the device by value because the coroutine outlives the call. The old selection is dropped
// and signalled first, so nothing is selected during the flight, and a device without a position
// ends with no selection at all.
QCoro::Task<void> DevicesController::selectDevice(DeviceModel device) {
    if (selectedDevice_) {
        selectedDevice_.reset();
        emit selectedDeviceChanged();
    }
    const PositionModel* position = getPosition(device.id);
    if (!position) co_return;
    std::shared_ptr<HomeMapLink> map;
    if (container_.isRegistered<HomeMapLink>()) map = container_.find<HomeMapLink>();
    // The position is copied into the flight here, so an update arriving meanwhile cannot disturb
    // the pointer's target.
    auto waiting = whenOpen(flyTo(std::move(map), *position),
                            [this, device = std::move(device)](bool arrived) mutable {
                                // An interrupted flight selects nothing: what interrupted it
                                // (another device's flight, a tap on the map) decides the
                                // selection.
                                if (!arrived) return;
                                selectedDevice_ = std::move(device);
                                emit selectedDeviceChanged();
                            });
    co_await std::move(waiting);
}

void DevicesController::loadGroups() {
    if (isClosed() || !container_.isRegistered<GroupsRepository>()) return;
    auto load = attempt(
        [repository = container_.find<GroupsRepository>()] { return repository->getGroups(); });
    QCoro::connect(std::move(load), scope(), [this](Attempt<std::vector<GroupModel>> result) {
        try {
            fleetTree_.setGroups(result.take());
            groupsFailed_ = false;
        } catch (const std::exception& e) {
            qWarning().noquote() << "No se pudieron obtener los grupos:" << e.what();
            groupsFailed_ = true;
        }
        emit groupsChanged();
    });
}

void DevicesController::revealDevice(qint64 id) {
    const DeviceModel* device = getDeviceById(id);
    if (!device) return;
    if (!fleetStates_.accepts(*device, getPosition(id))) fleetStates_.clearFilter();
    fleetTree_.reveal(id);
}

// The record is copied into the coroutine, which is not awaited. An unknown id leaves even the
// current selection as it is.
void DevicesController::selectDeviceById(qint64 id) {
    if (const DeviceModel* device = getDeviceById(id)) selectDevice(*device);
}

// The row counts in the filtered list, not in devices_. True means that the row exists and a
// selection was started, not that the flight arrived.
bool DevicesController::selectFilteredRow(int row) {
    if (row < 0 || row >= filtered_.rowCount()) return false;
    const QVariant id = filtered_.data(filtered_.index(row, 0), DeviceListModel::IdRole);
    if (!id.isValid()) return false;
    selectDeviceById(id.toLongLong());
    return true;
}

// Signals even if nothing was selected.
void DevicesController::unselectDevice() {
    selectedDevice_.reset();
    emit selectedDeviceChanged();
    qInfo().noquote() << "Dispositivo ya no seleccionado";
}

// Stores the record and also makes it the selection, unlike replaceDevice, which only refreshes a
// selection of the same device.
void DevicesController::updateDeviceInList(DeviceModel device) {
    const qint64 id = device.id;
    replaceDevice(std::move(device));
    if (selectedDevice_ && selectedDevice_->id == id) return;  // refreshed by replaceDevice
    // The lookup cannot be null, as replaceDevice has just stored this id. The stored copy is used
    // because the parameter was moved from and the store's record has its colour.
    selectedDevice_ = *getDeviceById(id);
    emit selectedDeviceChanged();
}

void DevicesController::replaceDevice(DeviceModel device) {
    // The server's record carries no colour: it comes from the device and its last position.
    device.statusColor = getDeviceStatusColor(device, getPosition(device.id));
    if (DeviceModel* existing = findDevice(device.id)) {
        *existing = device;
    } else {
        // The size before the push is the new record's slot, so the index entry must be made
        // first.
        deviceIndex_.insert(device.id, devices_.size());
        devices_.push_back(device);
    }
    fleetStates_.update(device, getPosition(device.id));
    fleetStates_.flush();
    // Adds a row for a new device or signals the existing one; the record is already stored, so
    // the row can be read at once.
    list_.append(device.id);
    emit devicesChanged();
    // The home map shows the device's new name and category at once, not at its next position.
    if (const PositionModel* position = getPosition(device.id);
        position && container_.isRegistered<HomeMapLink>())
        container_.find<HomeMapLink>()->setMarker(device, *position);
    // The selection holds the stored record when it is that device; any other choice stays.
    if (selectedDevice_ && selectedDevice_->id == device.id) {
        selectedDevice_ = std::move(device);
        emit selectedDeviceChanged();
    }
}

// Merges a batch: each device signals its own row, while the state counts are flushed and
// devicesChanged is emitted once at the end.
void DevicesController::updateDevices(std::vector<DeviceModel> list) {
    if (list.empty()) return;
    std::shared_ptr<HomeMapLink> map;
    if (container_.isRegistered<HomeMapLink>()) map = container_.find<HomeMapLink>();
    for (auto& device : list) {
        device.statusColor = getDeviceStatusColor(device, getPosition(device.id));
        // What the marker shows of the record: its name, picture and colour, and the status
        // the count bar filters by. Most updates (a new "lastUpdate") change none of it.
        bool markerChanged = true;
        // The comparison must come before the overwrite, or old and new would always match. A
        // device not yet stored keeps markerChanged true.
        if (DeviceModel* existing = findDevice(device.id)) {
            markerChanged = existing->status != device.status || existing->name != device.name ||
                            existing->category != device.category ||
                            existing->statusColor != device.statusColor;
            *existing = device;
        } else {
            deviceIndex_.insert(device.id, devices_.size());
            devices_.push_back(device);
        }
        const PositionModel* position = getPosition(device.id);
        fleetStates_.update(device, position);
        // Signalled even when the marker stays the same: a new lastUpdate alone skips the map but
        // must still refresh the row's time text.
        list_.append(device.id);
        if (map && position && markerChanged) map->setMarker(device, *position);
    }
    fleetStates_.flush();
    emit devicesChanged();
}

void DevicesController::updatePositions(std::vector<PositionModel> list) {
    std::shared_ptr<HomeMapLink> map;
    if (container_.isRegistered<HomeMapLink>()) map = container_.find<HomeMapLink>();
    // The message's markers go to the map together, in the message's order.
    std::vector<DeviceMarker> markers;
    for (auto& position : list) {
        const qint64 id = position.deviceId;
        if (!positions_.contains(id)) positionOrder_.push_back(id);
        if (loader_->running()) liveDuringLoad_.insert(id);
        const PositionModel& stored = *positions_.insert(id, std::move(position));
        emit positionsChanged();
        DeviceModel* device = findDevice(id);
        if (!device) continue;
        device->statusColor = getDeviceStatusColor(*device, &stored);
        fleetStates_.update(*device, &stored);
        list_.changed(id);
        if (map) markers.push_back(getMarker(*device, stored));
    }
    fleetStates_.flush();
    if (map && !markers.empty()) map->setMarkers(std::move(markers));
}

QString DevicesController::eventNotificationTitle(const EventModel& event) const {
    const DeviceModel* device = getDeviceById(event.deviceId);
    const QString name =
        device ? device->name : QStringLiteral("Dispositivo %1").arg(event.deviceId);
    // For an event of device 42 without a record, the title starts with "Dispositivo 42", followed
    // by the readable event type.
    return name + u' ' + toReadableEvent(event.type);
}

QString DevicesController::eventNotificationBody(const EventModel& event) {
    return formatLocalDateTime(event.eventTime, kDateTimeSecondsPattern);
}

void DevicesController::updateEvents(std::vector<EventModel> list) {
    if (list.empty()) return;
    // Listeners get the batch before latestEvents_ changes, so getLatestEventForDevice still
    // answers with the earlier event at this point.
    emit eventsArrived(list);
    // With several events of one device in a batch, the last in the list becomes its latest.
    for (const auto& event : list) latestEvents_.insert(event.deviceId, event);
    emit latestEventsChanged();
    std::shared_ptr<HomeMapLink> map;
    if (container_.isRegistered<HomeMapLink>()) map = container_.find<HomeMapLink>();
    std::shared_ptr<LocalNotifications> notifications;
    if (container_.isRegistered<LocalNotifications>()) {
        notifications = container_.find<LocalNotifications>();
    }
    for (const auto& event : list) {
        const DeviceModel* device = getDeviceById(event.deviceId);
        // The name is looked up on arrival and handed over as text along with the event.
        recentEvents_.add(
            event, device ? device->name : QStringLiteral("Dispositivo %1").arg(event.deviceId));
        if (map) map->onEventPopupShow(event);
        if (notifications) {
            // The device travels with the notification: a click on it leads to the device.
            notifications->showLocalNotification(event.id, eventNotificationTitle(event),
                                                 eventNotificationBody(event), std::nullopt,
                                                 event.deviceId);
        }
    }
}
