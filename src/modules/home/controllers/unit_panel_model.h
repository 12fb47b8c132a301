#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>

#include "modules/details/controllers/position_info_list_model.h"

class DevicesController;
class GeofencesControllers;
struct DeviceModel;
struct PositionModel;

// The selected unit's panel of the console: its name, picture and state, then what a
// dispatcher asks about it, one line each: the last update ("hace 2 minutos" and the time),
// the address (or the coordinates), speed, ignition, battery, the driver, the contact with
// the phone, the odometer in km, the engine hours and the geofences its last position is in.
// Follows the store's selection and the selected device's row, and the geofence store's
// names; the lines update in place, so the panel and its scroll stay.
class UnitPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console's controller")
    Q_PROPERTY(bool hasUnit READ hasUnit NOTIFY contentChanged)
    Q_PROPERTY(QString name READ name NOTIFY contentChanged)
    Q_PROPERTY(QString activityText READ activityText NOTIFY contentChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY contentChanged)
    Q_PROPERTY(QString categoryImage READ categoryImage NOTIFY contentChanged)
    Q_PROPERTY(QAbstractItemModel* lines READ lines CONSTANT)
public:
    using Clock = std::function<QDateTime()>;

    UnitPanelModel(DevicesController& store, GeofencesControllers* geofences, Clock clock,
                   QObject* parent = nullptr);
    ~UnitPanelModel() override;

    bool hasUnit() const { return hasUnit_; }
    QString name() const { return name_; }
    QString activityText() const { return activityText_; }
    QString statusColor() const { return statusColor_; }
    QString categoryImage() const { return categoryImage_; }
    QAbstractItemModel* lines() { return &lines_; }
    const PositionInfoListModel& lineList() const { return lines_; }

    // Reads the selected unit again (the clock moved on: "hace ..." changes).
    void refresh();

    // The lines for a device and its last position (none), at `now`; the geofences by id.
    static QList<PositionInfoListModel::Row> linesFor(
        const DeviceModel& device, const PositionModel* position, const QDateTime& now,
        const std::function<QString(qint64)>& geofenceName);

signals:
    void contentChanged();

private:
    void rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    DevicesController& store_;
    GeofencesControllers* geofences_;
    Clock clock_;
    QList<QMetaObject::Connection> connections_;
    bool hasUnit_ = false;
    QString name_;
    QString activityText_;
    QString statusColor_;
    QString categoryImage_;
    PositionInfoListModel lines_;
};
