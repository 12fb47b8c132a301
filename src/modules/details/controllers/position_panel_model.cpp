#include "modules/details/controllers/position_panel_model.h"

#include "modules/devices/controllers/devices_controller.h"
#include "records/models/device_model.h"
#include "records/models/position_model.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"
#include "records/utils/position_util.h"
#include "records/utils/status_color.h"

PositionPanelModel::PositionPanelModel(QObject* parent) : QObject(parent) {}

PositionPanelModel::~PositionPanelModel() = default;

DevicesController* PositionPanelModel::devicesController() const {
    return store_.data();
}

void PositionPanelModel::setDevicesController(DevicesController* controller) {
    auto* store = controller;
    if (store == store_) return;
    // The old store's connections go first, those on its list included, so it can no longer
    // refresh a panel that follows another store.
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    store_ = store;
    if (store) {
        // The device list is an object of its own, so its signals are connected separately.
        // Destruction of the store empties the panel without reading from it.
        connections_ << connect(store, &DevicesController::selectedDeviceChanged, this,
                                &PositionPanelModel::refreshFromStore)
                     << connect(store->deviceList(), &QAbstractItemModel::dataChanged, this,
                                &PositionPanelModel::rowsChanged)
                     << connect(store->deviceList(), &QAbstractItemModel::modelReset, this,
                                &PositionPanelModel::refreshFromStore)
                     << connect(store, &QObject::destroyed, this,
                                [this] { show(nullptr, nullptr); });
    }
    emit devicesControllerChanged();
    refreshFromStore();
}

void PositionPanelModel::rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!store_ || !store_->hasSelection()) return;
    const int row = store_->deviceList()->rowOf(store_->selectedDeviceId());
    // The range is inclusive: with the device in row 4, a change of rows 2 to 4 refreshes and one
    // of 5 to 6 does not.
    if (row >= topLeft.row() && row <= bottomRight.row()) refreshFromStore();
}

void PositionPanelModel::refreshFromStore() {
    if (!store_ || !store_->hasSelection()) {
        show(nullptr, nullptr);
        return;
    }
    const DeviceModel& selected = *store_->selectedDevice();
    // The store recolours its own record of the device with every position; the selection is
    // the record as it was when selected.
    const DeviceModel* current = store_->getDeviceById(selected.id);
    // The selection's own colour serves when the store has no record of the device.
    const StatusColor colour = current ? current->statusColor : selected.statusColor;
    setContent(true, selected.name, statusColorHex(colour), store_->getPosition(selected.id));
}

void PositionPanelModel::show(const DeviceModel* device, const PositionModel* position) {
    if (device) {
        setContent(true, device->name, statusColorHex(device->statusColor), position);
    } else {
        setContent(false, QString(), QString(), position);
    }
}

void PositionPanelModel::setContent(bool hasDevice, const QString& name, const QString& statusColor,
                                    const PositionModel* position) {
    const QString fixTime =
        position ? formatLocalDateTime(position->fixTime, kDateTimeSecondsPattern) : QString();
    // Compared before the fields are overwritten. The tiles take no part, since infos_ is a model
    // that emits its own signals.
    const bool changed = hasDevice != hasDevice_ || (position != nullptr) != hasPosition_ ||
                         name != name_ || statusColor != statusColor_ || fixTime != fixTimeText_;
    hasDevice_ = hasDevice;
    hasPosition_ = position != nullptr;
    name_ = name;
    statusColor_ = statusColor;
    fixTimeText_ = fixTime;
    if (position) {
        infos_.setRows(getPositionInfo(*position));
    } else {
        infos_.clear();
    }
    if (changed) emit contentChanged();
}
