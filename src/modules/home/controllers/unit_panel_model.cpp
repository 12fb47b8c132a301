#include "modules/home/controllers/unit_panel_model.h"

#include <QLocale>

#include "data/models/device_model.h"
#include "data/models/position_model.h"
#include "data/utils/batery_util.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "data/utils/device_utils.h"
#include "data/utils/fleet_state.h"
#include "data/utils/number_text.h"
#include "data/utils/position_util.h"
#include "data/utils/status_color.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "ui/category_image_provider.h"

namespace {

using Row = PositionInfoListModel::Row;

const QLocale& numbers() {
    static const QLocale locale(QLocale::Spanish, QLocale::Mexico);
    return locale;
}

QString missing() {
    return QStringLiteral("Sin dato");
}

// The driver another client recorded on the device ("driverUniqueId"), if any.
QString driverOf(const DeviceModel& device) {
    const auto& other = device.attributes.unmodelled;
    const auto it = other.find("driverUniqueId");
    if (it == other.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

}  // namespace

UnitPanelModel::UnitPanelModel(DevicesController& store, GeofencesControllers* geofences,
                               Clock clock, QObject* parent)
    : QObject(parent), store_(store), geofences_(geofences), clock_(std::move(clock)) {
    connections_ << connect(&store_, &DevicesController::selectedDeviceChanged, this,
                            &UnitPanelModel::refresh)
                 << connect(store_.deviceList(), &QAbstractItemModel::dataChanged, this,
                            &UnitPanelModel::rowsChanged)
                 << connect(store_.deviceList(), &QAbstractItemModel::modelReset, this,
                            &UnitPanelModel::refresh);
    if (geofences_) {
        connections_ << connect(geofences_, &GeofencesControllers::geofencesChanged, this,
                                &UnitPanelModel::refresh);
    }
    refresh();
}

UnitPanelModel::~UnitPanelModel() {
    for (const auto& c : connections_) disconnect(c);
}

void UnitPanelModel::rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    if (!store_.hasSelection()) return;
    const int row = store_.deviceList()->rowOf(store_.selectedDeviceId());
    if (row >= topLeft.row() && row <= bottomRight.row()) refresh();
}

void UnitPanelModel::refresh() {
    const DeviceModel* device =
        store_.hasSelection() ? store_.getDeviceById(store_.selectedDeviceId()) : nullptr;
    if (!device) {
        const bool changed = hasUnit_;
        hasUnit_ = false;
        lines_.clear();
        if (changed) emit contentChanged();
        return;
    }
    const PositionModel* position = store_.getPosition(device->id);
    const auto geofenceName = [this](qint64 id) -> QString {
        if (!geofences_) return {};
        for (const GeofenceModel& g : geofences_->geofences())
            if (g.id == id) return g.name;
        return {};
    };
    lines_.setRows(linesFor(*device, position, clock_(), geofenceName));
    const QString colour = statusColorHex(device->statusColor);
    const QString activity = deviceActivity(*device, position).text;
    const QString image = CategoryImageProvider::imageUrl(device->category, colour);
    if (hasUnit_ && name_ == device->name && activityText_ == activity && statusColor_ == colour &&
        categoryImage_ == image)
        return;
    hasUnit_ = true;
    name_ = device->name;
    activityText_ = activity;
    statusColor_ = colour;
    categoryImage_ = image;
    emit contentChanged();
}

QList<Row> UnitPanelModel::linesFor(const DeviceModel& device, const PositionModel* position,
                                    const QDateTime& now,
                                    const std::function<QString(qint64)>& geofenceName) {
    QList<Row> rows;
    const auto add = [&rows](QString icon, QString label, QString value, QString colour = {}) {
        rows.append(
            {PositionInfo{std::move(label), std::move(value), std::move(icon)}, std::move(colour)});
    };

    // The last time the server heard of the device, else the time of its last fix.
    const std::optional<QDateTime> last =
        device.lastUpdate ? device.lastUpdate
                          : (position ? std::optional(position->fixTime) : std::nullopt);
    add(QStringLiteral("update"), QStringLiteral("Última actualización"),
        last ? timeAgoText(*last, now) + QStringLiteral(" · ") +
                   formatLocalDateTime(*last, kDateTimeSecondsPattern)
             : QStringLiteral("Desconocido"));
    add(QStringLiteral("place"), QStringLiteral("Dirección"),
        position ? AlarmDesk::placeText(position) : QStringLiteral("Sin posición"));
    add(QStringLiteral("speed"), QStringLiteral("Velocidad"),
        position ? speedText(position->speed) : missing());
    if (position) {
        const bool on = position->attributes.ignition;
        add(on ? QStringLiteral("key") : QStringLiteral("key_off"), QStringLiteral("Encendido"),
            on ? QStringLiteral("Encendido") : QStringLiteral("Apagado"),
            statusColorHex(on ? StatusColor::green : StatusColor::red));
    } else {
        add(QStringLiteral("key_off"), QStringLiteral("Encendido"), missing());
    }
    const PositionAttributes none;
    const PositionAttributes& a = position ? position->attributes : none;
    const BatteryInfo battery = getBatteryInfo(a.batteryLevel, a.battery, a.charge);
    // A voltage alone reads in volts ("4.01 V"), charging or not.
    QString batteryText = !a.batteryLevel && a.battery
                              ? formatShortest(*a.battery) + QStringLiteral(" V")
                              : battery.text.value_or(QString());
    if (a.charge && *a.charge) batteryText += QStringLiteral(" (cargando)");
    add(batterySymbolIcon(battery.symbol), QStringLiteral("Batería"),
        batteryText.trimmed().isEmpty() ? missing() : batteryText.trimmed(),
        battery.color ? batteryColorHex(*battery.color) : QString());
    if (const QString driver = driverOf(device); !driver.isEmpty())
        add(QStringLiteral("badge"), QStringLiteral("Conductor"), driver);
    QStringList contact;
    if (const QString who = contactText(device); !who.isEmpty()) contact << who;
    if (device.phone && !device.phone->trimmed().isEmpty()) contact << device.phone->trimmed();
    add(QStringLiteral("contact_phone"), QStringLiteral("Contacto"),
        contact.isEmpty() ? QStringLiteral("Sin contacto") : contact.join(QStringLiteral(" · ")));
    add(QStringLiteral("route"), QStringLiteral("Odómetro"),
        a.odometer
            ? numbers().toString(double(*a.odometer) / 1000.0, 'f', 1) + QStringLiteral(" km")
            : missing());
    add(QStringLiteral("timer"), QStringLiteral("Horas de motor"),
        a.hours ? numbers().toString(double(*a.hours) / 3'600'000.0, 'f', 0) + QStringLiteral(" h")
                : missing());
    QStringList names;
    if (position && position->geofenceIds) {
        for (qint64 id : *position->geofenceIds) {
            const QString name = geofenceName(id);
            names << (name.isEmpty() ? QStringLiteral("Geocerca %1").arg(id) : name);
        }
    }
    add(QStringLiteral("golf_course"), QStringLiteral("Geocercas"),
        names.isEmpty() ? QStringLiteral("Fuera de geocercas") : names.join(QStringLiteral(", ")));
    return rows;
}
