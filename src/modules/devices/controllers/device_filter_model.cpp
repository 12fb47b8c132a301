#include "modules/devices/controllers/device_filter_model.h"

#include "modules/devices/controllers/device_list_model.h"
#include "modules/devices/controllers/devices_controller.h"

DeviceFilterModel::DeviceFilterModel(const DevicesController& store, QObject* parent)
    : QSortFilterProxyModel(parent), store_(store) {}

void DeviceFilterModel::setSearchText(const QString& text) {
    if (search_ == text) return;
    search_ = text;
    invalidateRowsFilter();
}

void DeviceFilterModel::refilter() {
    invalidateRowsFilter();
}

bool DeviceFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    // Every live position asks again for its row: with nothing to filter by, no lookups.
    const FleetTreeModel& tree = *store_.fleetTree();
    if (search_.isEmpty() && !store_.fleetStates()->filter() && !tree.hasGeofenceFilter())
        return true;
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    const qint64 id = row.data(DeviceListModel::IdRole).toLongLong();
    const DeviceModel* device = store_.getDeviceById(id);
    if (!device) return false;
    if (!search_.isEmpty() && !device->name.contains(search_, Qt::CaseInsensitive)) return false;
    if (!tree.insideGeofenceFilter(id)) return false;
    return store_.fleetStates()->accepts(*device, store_.getPosition(id));
}
