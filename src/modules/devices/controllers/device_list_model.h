#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <functional>
#include <vector>

#include "data/models/device_model.h"
#include "data/models/position_model.h"

// The devices of the store as a list model, in the store's order. A change of one device or
// of its position signals that row only, so a view redraws one delegate, not the fleet.
// Besides the record's fields, each row carries the texts, colours and icons of the device
// list: category picture in the status colour, ignition and battery symbols, speed text and
// the Spanish time since the last update, computed when the row is read.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a model of its owner")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        StatusRole,
        StatusColorRole,
        CategoryRole,
        LastUpdateRole,
        HasPositionRole,
        LatitudeRole,
        LongitudeRole,
        SpeedKnotsRole,
        CourseDegreesRole,
        AddressRole,
        CategoryImageRole,   // "image://category/<category>/<status colour>"
        IgnitionIconRole,    // "question_mark" without position, "key" on, "key_off" off
        IgnitionColorRole,   // grey, green or red
        BatteryIconRole,     // Material icon name of the battery indicator
        BatteryColorRole,    // "" when the symbol keeps the view's colour
        BatteryTextRole,     // "" when there is no text
        SpeedTextRole,       // "18.52 km/h"; "-- km/h" without position
        LastUpdateTextRole,  // "hace 5 minutos"; "Desconocido" without last update
    };

    // Where "now" comes from for the time since the last update.
    using Clock = std::function<QDateTime()>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(devices_.size()); }

    // The store keeps the model in step with these.
    void resetAll(std::vector<DeviceModel> devices, const QHash<qint64, PositionModel>& positions);
    void upsert(const DeviceModel& device, const PositionModel* position);
    void setPosition(const PositionModel& position, const DeviceModel& device);
    int rowOf(qint64 id) const { return rows_.value(id, -1); }

    // The clock of the relative times; the system clock until one is given.
    void setClock(Clock clock);

signals:
    void countChanged();

private:
    struct Row {
        DeviceModel device;
        std::optional<PositionModel> position;
    };
    std::vector<Row> devices_;
    QHash<qint64, int> rows_;
    Clock clock_;
};
