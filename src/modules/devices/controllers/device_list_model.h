#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <vector>

#include "data/models/device_model.h"
#include "data/models/position_model.h"

// The devices of the store as a list model, in the store's order. A change of one device or
// of its position signals that row only, so a view redraws one delegate, not the fleet.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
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
    };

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

signals:
    void countChanged();

private:
    struct Row {
        DeviceModel device;
        std::optional<PositionModel> position;
    };
    std::vector<Row> devices_;
    QHash<qint64, int> rows_;
};
