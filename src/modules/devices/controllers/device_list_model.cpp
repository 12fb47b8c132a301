#include "modules/devices/controllers/device_list_model.h"

#include "data/models/status.h"
#include "data/utils/batery_util.h"
#include "data/utils/dates_utils.h"
#include "data/utils/device_utils.h"
#include "data/utils/fleet_state.h"
#include "data/utils/position_util.h"
#include "modules/devices/controllers/devices_controller.h"
#include "ui/category_image_provider.h"

namespace {
QString ignitionIcon(const PositionModel* p) {
    if (!p) return QStringLiteral("question_mark");
    return p->attributes.ignition ? QStringLiteral("key") : QStringLiteral("key_off");
}

QString ignitionColor(const PositionModel* p) {
    if (!p) return statusColorHex(StatusColor::grey);
    return statusColorHex(p->attributes.ignition ? StatusColor::green : StatusColor::red);
}

// Without a position all three readings go in as absent, so getBatteryInfo alone decides how an
// unknown battery looks.
BatteryInfo batteryInfo(const PositionModel* p) {
    if (!p) return getBatteryInfo(std::nullopt, std::nullopt, std::nullopt);
    const PositionAttributes& a = p->attributes;
    return getBatteryInfo(a.batteryLevel, a.battery, a.charge);
}
}  // namespace

DeviceListModel::DeviceListModel(const DevicesController& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {}

// Signals nothing: rows already drawn keep their text until they are next read.
void DeviceListModel::setClock(Clock clock) {
    clock_ = std::move(clock);
}

// A flat list has no children, so a valid parent must give 0, or tree-aware code would see the
// whole list again under each row.
int DeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const qint64 id = ids_[static_cast<std::size_t>(index.row())];
    const DeviceModel* device = store_.getDeviceById(id);
    if (!device) return {};
    const DeviceModel& d = *device;
    const PositionModel* p = store_.getPosition(id);
    switch (role) {
        case IdRole:
            return d.id;
        case Qt::DisplayRole:
        case NameRole:
            return d.name;
        case StatusRole:
            return statusValues().textOf(d.status);
        case StatusColorRole:
            return statusColorHex(d.statusColor);
        case CategoryRole:
            return d.category;
        case LastUpdateRole:
            return d.lastUpdate ? QVariant(*d.lastUpdate) : QVariant();
        case HasPositionRole:
            return p != nullptr;
        case LatitudeRole:
            return p ? QVariant(p->latitude) : QVariant();
        case LongitudeRole:
            return p ? QVariant(p->longitude) : QVariant();
        case SpeedKnotsRole:
            return p ? QVariant(p->speed) : QVariant();
        case CourseDegreesRole:
            return p ? QVariant(p->courseDegrees) : QVariant();
        case AddressRole:
            return p && p->address ? QVariant(*p->address) : QVariant();
        case CategoryImageRole:
            return CategoryImageProvider::imageUrl(d.category, statusColorHex(d.statusColor));
        case IgnitionIconRole:
            return ignitionIcon(p);
        case IgnitionColorRole:
            return ignitionColor(p);
        case BatteryIconRole:
            return batterySymbolIcon(batteryInfo(p).symbol);
        case BatteryColorRole: {
            const auto color = batteryInfo(p).color;
            return color ? batteryColorHex(*color) : QString();
        }
        case BatteryTextRole:
            return batteryInfo(p).text.value_or(QString());
        case SpeedTextRole:
            return p ? speedText(p->speed) : QStringLiteral("-- km/h");
        case LastUpdateTextRole:
            return lastUpdateText(d.lastUpdate,
                                  clock_ ? clock_() : QDateTime::currentDateTimeUtc());
        case ActivityTextRole:
            return deviceActivity(d, p).text;
        case ContactRole:
            return contactText(d);
        case PhoneRole:
            return d.phone.value_or(QString());
        case UniqueIdRole:
            return d.uniqueId;
        case ModelRole:
            return d.model.value_or(QString());
        default:
            return {};
    }
}

QHash<int, QByteArray> DeviceListModel::roleNames() const {
    return {{IdRole, "deviceId"},
            {NameRole, "name"},
            {StatusRole, "status"},
            {StatusColorRole, "statusColor"},
            {CategoryRole, "category"},
            {LastUpdateRole, "lastUpdate"},
            {HasPositionRole, "hasPosition"},
            {LatitudeRole, "latitude"},
            {LongitudeRole, "longitude"},
            {SpeedKnotsRole, "speedKnots"},
            {CourseDegreesRole, "courseDegrees"},
            {AddressRole, "address"},
            {CategoryImageRole, "categoryImage"},
            {IgnitionIconRole, "ignitionIcon"},
            {IgnitionColorRole, "ignitionColor"},
            {BatteryIconRole, "batteryIcon"},
            {BatteryColorRole, "batteryColor"},
            {BatteryTextRole, "batteryText"},
            {SpeedTextRole, "speedText"},
            {LastUpdateTextRole, "lastUpdateText"},
            {ActivityTextRole, "activityText"},
            {ContactRole, "contact"},
            {PhoneRole, "phone"},
            {UniqueIdRole, "uniqueId"},
            {ModelRole, "model"}};
}

// Expects distinct ids: for a repeated one the hash would keep only the last row. Both containers
// are rebuilt between the begin and end calls, so views never see them half filled.
void DeviceListModel::reset(std::vector<qint64> ids) {
    beginResetModel();
    ids_ = std::move(ids);
    rows_.clear();
    for (std::size_t row = 0; row < ids_.size(); ++row)
        rows_.insert(ids_[row], static_cast<int>(row));
    endResetModel();
    emit countChanged();
}

// Serves new and known devices alike, so the store can call it after any record change. With 3
// rows, a new id gets row 3 and the count becomes 4; a known id only signals its existing row.
void DeviceListModel::append(qint64 id) {
    if (rows_.contains(id)) {
        changed(id);
        return;
    }
    const int at = count();
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(id, at);
    ids_.push_back(id);
    endInsertRows();
    emit countChanged();
}

// An id without a row is ignored. No role list is given, which means any role may have changed,
// and the filter proxy tests the row again as well.
void DeviceListModel::changed(qint64 id) {
    const int row = rowOf(id);
    if (row < 0) return;
    emit dataChanged(index(row), index(row));
}
