#include "modules/devices/controllers/recent_events_model.h"

#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"
#include "records/utils/event_util.h"

void RecentEventsModel::add(const EventModel& event, const QString& deviceName) {
    // Dropping the oldest row first keeps the list within its capacity even between the two
    // changes; removal and insertion each need their own begin/end pair so that views follow both.
    if (int(rows_.size()) >= kCapacity) {
        const int last = int(rows_.size()) - 1;
        beginRemoveRows(QModelIndex(), last, last);
        rows_.pop_back();
        endRemoveRows();
    }
    beginInsertRows(QModelIndex(), 0, 0);
    rows_.push_front(Row{event.id, event.deviceId, deviceName, toReadableEvent(event.type),
                         formatLocalDateTime(event.eventTime, kDateTimeSecondsPattern)});
    endInsertRows();
    emit countChanged();
    // Capped at the capacity, since older events have left the list: after 600 unseen events the
    // tally stays at 500.
    if (unseen_ < kCapacity) {
        ++unseen_;
        emit unseenCountChanged();
    }
}

void RecentEventsModel::markSeen() {
    if (unseen_ == 0) return;
    unseen_ = 0;
    emit unseenCountChanged();
}

int RecentEventsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RecentEventsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
        case EventIdRole:
            return double(row.eventId);
        case DeviceIdRole:
            return double(row.deviceId);
        case DeviceNameRole:
        case Qt::DisplayRole:
            return row.deviceName;
        case EventTextRole:
            return row.eventText;
        case TimeTextRole:
            return row.timeText;
        default:
            return {};
    }
}

QHash<int, QByteArray> RecentEventsModel::roleNames() const {
    return {{EventIdRole, "eventId"},
            {DeviceIdRole, "deviceId"},
            {DeviceNameRole, "deviceName"},
            {EventTextRole, "eventText"},
            {TimeTextRole, "timeText"}};
}
