#include "modules/details/controllers/details_snapshot.h"

#include "modules/devices/controllers/devices_controller.h"
#include "records/models/status.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"
#include "records/utils/device_utils.h"
#include "records/utils/position_util.h"

namespace {
using Row = PositionInfoListModel::Row;

// The empty second member leaves the icon colour to the view; only the status tile sets one.
Row tile(const char16_t* label, const QString& value, const char* icon) {
    return {{QString::fromUtf16(label), value, QString::fromLatin1(icon)}, QString()};
}

// Absent optional fields give no tile, so a device without last update, phone and model yields
// three.
QList<Row> deviceTiles(const DeviceModel& device, const PositionModel* position) {
    QList<Row> rows;
    rows << tile(u"Nombre", device.name, "devices");
    Row status = tile(u"Estado", statusValues().textOf(device.status), "circle");
    status.iconColor = statusColorHex(getDeviceStatusColor(device, position));
    rows << status;
    // Shown in the zone the server's text was read in, not converted to local time.
    if (device.lastUpdate) {
        rows << tile(u"Última actualización",
                     formatDateTime(*device.lastUpdate, kDateTime24Pattern), "update");
    }
    if (device.phone) rows << tile(u"Teléfono", *device.phone, "phone");
    if (device.model) rows << tile(u"Modelo", *device.model, "devices_other");
    rows << tile(u"Categoría", device.category, "directions_car");
    return rows;
}
}  // namespace

DevicesController* DetailsSnapshot::devicesController() const {
    return store_.data();
}

QString DetailsSnapshot::title() const {
    return hasDevice_ ? QStringLiteral("Detalles del dispositivo") : QStringLiteral("Detalles");
}

void DetailsSnapshot::setDevicesController(DevicesController* controller) {
    auto* store = controller;
    // read_ lets the first call through even with nullptr, which equals the initial store_ and
    // would otherwise return without reading.
    if (read_ && store == store_) return;
    read_ = true;
    store_ = store;
    read(store);
    emit contentChanged();
}

void DetailsSnapshot::read(const DevicesController* store) {
    const DeviceModel* device =
        store && store->selectedDevice() ? &*store->selectedDevice() : nullptr;
    const PositionModel* position = device ? store->getPosition(device->id) : nullptr;
    hasDevice_ = device != nullptr;
    hasPosition_ = position != nullptr;
    deviceInfos_.setRows(device ? deviceTiles(*device, position) : QList<Row>());
    positionInfos_.setRows(position ? getPositionInfo(*position) : QList<PositionInfo>());
}
