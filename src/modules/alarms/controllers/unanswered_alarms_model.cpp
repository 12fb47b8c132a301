#include "modules/alarms/controllers/unanswered_alarms_model.h"

#include <algorithm>

#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"

int UnansweredAlarmsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant UnansweredAlarmsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Alarm& a = rows_[std::size_t(index.row())];
    switch (role) {
        case EventIdRole:
            return double(a.eventId);
        case DeviceIdRole:
            return double(a.deviceId);
        case Qt::DisplayRole:
        case DeviceNameRole:
            return a.deviceName;
        case AlarmTextRole:
            return a.alarmText;
        case TimeTextRole:
            return formatLocalDateTime(a.time, kDateTimeSecondsPattern);
        case AgeTextRole:
            return timeAgoText(a.time, clock_ ? clock_() : QDateTime::currentDateTimeUtc());
        case PlaceTextRole:
            return a.placeText;
        case AccessibleTextRole:
            return QStringLiteral("%1: %2, %3, %4")
                .arg(a.deviceName, a.alarmText,
                     timeAgoText(a.time, clock_ ? clock_() : QDateTime::currentDateTimeUtc()),
                     a.placeText);
        default:
            return {};
    }
}

QHash<int, QByteArray> UnansweredAlarmsModel::roleNames() const {
    return {{EventIdRole, "eventId"},       {DeviceIdRole, "deviceId"},
            {DeviceNameRole, "deviceName"}, {AlarmTextRole, "alarmText"},
            {TimeTextRole, "timeText"},     {AgeTextRole, "ageText"},
            {PlaceTextRole, "placeText"},   {AccessibleTextRole, "accessibleText"}};
}

// A linear scan. `add` does not look for duplicates, so a caller wanting one row per event asks
// here first.
bool UnansweredAlarmsModel::contains(qint64 eventId) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [eventId](const Alarm& a) { return a.eventId == eventId; });
}

void UnansweredAlarmsModel::add(Alarm alarm) {
    // One new row at 0: the alarm that was row 0 becomes row 1, so row numbers held from before no
    // longer fit.
    beginInsertRows({}, 0, 0);
    rows_.insert(rows_.begin(), std::move(alarm));
    endInsertRows();
    emit countChanged();
}

void UnansweredAlarmsModel::removeAt(int row) {
    // A row out of range changes nothing and emits nothing.
    if (row < 0 || row >= count()) return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    emit countChanged();
}

void UnansweredAlarmsModel::clear() {
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
    emit countChanged();
}

void UnansweredAlarmsModel::refreshAges() {
    if (rows_.empty()) return;
    emit dataChanged(index(0), index(count() - 1), {AgeTextRole, AccessibleTextRole});
}
