#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <array>
#include <optional>

#include "records/utils/fleet_state.h"

struct DeviceModel;
struct PositionModel;

// The home screen's count bar: one row per fleet state ("En línea", "Fuera de línea",
// "Desconocido", "En movimiento", "Detenido") with the number of devices in it, and the state
// the user filters the fleet by, if any. The counts follow the store one device at a time (a
// device's states are kept, so a change costs a lookup, not a pass over the fleet); the rows
// whose count changed are signalled when the store's batch ends (`flush`).
class FleetStateModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the device store")
    // The filtering state as its row, or -1 when every device is shown.
    Q_PROPERTY(int activeRow READ activeRow NOTIFY filterChanged)
    Q_PROPERTY(QString activeLabel READ activeLabel NOTIFY filterChanged)
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,
        CountRole,
        CountTextRole,  // "12.000"
        ActiveRole,
        ColorRole,  // the state's dot, a palette colour
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Counts the fleet afresh (a new device list).
    void reset();
    // The device's record or position changed: moves it between the counts.
    void update(const DeviceModel& device, const PositionModel* position);
    // Signals the rows whose count changed since the last flush.
    void flush();

    // A click on a count: filters by that state, or clears the filter when it is the one on.
    Q_INVOKABLE void toggle(int row);
    Q_INVOKABLE void clearFilter();

    int count(FleetState state) const { return counts_[std::size_t(state)]; }
    std::optional<FleetState> filter() const { return filter_; }
    // Whether a device in these states (fleetStateBits) passes the filter.
    bool accepts(unsigned bits) const { return !filter_ || inFleetState(bits, *filter_); }
    bool accepts(const DeviceModel& device, const PositionModel* position) const;
    int activeRow() const { return filter_ ? int(*filter_) : -1; }
    QString activeLabel() const { return filter_ ? fleetStateLabel(*filter_) : QString(); }

signals:
    void filterChanged();

private:
    void count(unsigned bits, int delta);

    QHash<qint64, unsigned> bits_;
    std::array<int, kFleetStates.size()> counts_{};
    std::array<int, kFleetStates.size()> shown_{};  // the counts as last signalled
    std::optional<FleetState> filter_;
};
