#include "modules/devices/controllers/fleet_state_model.h"

#include "records/models/device_model.h"
#include "records/utils/number_text.h"
#include "records/utils/palette.h"

namespace {
QString stateColor(FleetState state) {
    switch (state) {
        case FleetState::online:
            return palette::green();
        case FleetState::offline:
            return palette::blue();
        case FleetState::unknown:
            return palette::grey();
        case FleetState::moving:
            return palette::indigo();
        case FleetState::stopped:
            return palette::red();
    }
    return palette::grey();
}
}  // namespace

int FleetStateModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(kFleetStates.size());
}

QVariant FleetStateModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const auto state = kFleetStates[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case LabelRole:
            return fleetStateLabel(state);
        case CountRole:
            return shown_[std::size_t(index.row())];
        case CountTextRole:
            return formatCount(shown_[std::size_t(index.row())]);
        case ActiveRole:
            return filter_ == state;
        case ColorRole:
            return stateColor(state);
        default:
            return {};
    }
}

QHash<int, QByteArray> FleetStateModel::roleNames() const {
    return {{LabelRole, "label"},
            {CountRole, "count"},
            {CountTextRole, "countText"},
            {ActiveRole, "active"},
            {ColorRole, "dotColor"}};
}

void FleetStateModel::count(unsigned bits, int delta) {
    for (std::size_t i = 0; i < kFleetStates.size(); ++i)
        if (inFleetState(bits, kFleetStates[i])) counts_[i] += delta;
}

// Leaves shown_ alone, so after a reload flush() compares the new counts with what the views last
// saw: a state that had 5 devices and has 5 again signals nothing.
void FleetStateModel::reset() {
    bits_.clear();
    counts_.fill(0);
}

void FleetStateModel::update(const DeviceModel& device, const PositionModel* position) {
    const unsigned bits = fleetStateBits(device, position);
    auto it = bits_.find(device.id);
    if (it == bits_.end()) {
        bits_.insert(device.id, bits);
    } else {
        if (*it == bits) return;
        // A state held both before and after gets -1 here and +1 below, so its count ends
        // unchanged and flush() skips its row.
        count(*it, -1);
        *it = bits;
    }
    count(bits, +1);
}

void FleetStateModel::flush() {
    for (std::size_t i = 0; i < kFleetStates.size(); ++i) {
        if (shown_[i] == counts_[i]) continue;
        shown_[i] = counts_[i];
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, {CountRole, CountTextRole});
    }
}

bool FleetStateModel::accepts(const DeviceModel& device, const PositionModel* position) const {
    return !filter_ || accepts(fleetStateBits(device, position));
}

void FleetStateModel::toggle(int row) {
    if (row < 0 || row >= int(kFleetStates.size())) return;
    const FleetState state = kFleetStates[std::size_t(row)];
    // Kept because the row losing the filter must be repainted too: with row 0 active, a click on
    // row 3 signals both rows, and a second click signals row 3 once.
    const std::optional<FleetState> before = filter_;
    filter_ = filter_ == state ? std::nullopt : std::optional(state);
    // The cast takes a state's enum value as its row, so kFleetStates must list the states in enum
    // order.
    if (before) emit dataChanged(index(int(*before)), index(int(*before)), {ActiveRole});
    if (filter_) emit dataChanged(index(row), index(row), {ActiveRole});
    emit filterChanged();
}

void FleetStateModel::clearFilter() {
    if (!filter_) return;
    toggle(int(*filter_));
}
