#include "modules/alarms/controllers/alarm_history_model.h"

#include <algorithm>

#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"

int AlarmHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant AlarmHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const Entry& e = rows_[std::size_t(index.row())];
    switch (role) {
        case DeviceIdRole:
            return double(e.deviceId);
        case Qt::DisplayRole:
        case DeviceNameRole:
            return e.deviceName;
        case AlarmTextRole:
            return e.alarmText;
        case PlaceTextRole:
            return e.placeText;
        case CameTextRole:
            return QStringLiteral("Llegó a las ") + formatLocalDateTime(e.cameAt, kTimePattern);
        case AnswerTextRole:
            if (!e.critical) return QStringLiteral("No crítica");
            if (!e.answeredAt) return QStringLiteral("Sin atender");
            return QStringLiteral("Atendida a las %1 desde %2")
                .arg(formatLocalDateTime(*e.answeredAt, kTimePattern), e.answeredFrom);
        case AnsweredRole:
            return e.answeredAt.has_value();
        default:
            return {};
    }
}

QHash<int, QByteArray> AlarmHistoryModel::roleNames() const {
    return {{DeviceIdRole, "deviceId"},   {DeviceNameRole, "deviceName"},
            {AlarmTextRole, "alarmText"}, {PlaceTextRole, "placeText"},
            {CameTextRole, "cameText"},   {AnswerTextRole, "answerText"},
            {AnsweredRole, "answered"}};
}

bool AlarmHistoryModel::contains(qint64 eventId) const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [eventId](const Entry& e) { return e.eventId == eventId; });
}

void AlarmHistoryModel::add(Entry entry) {
    beginInsertRows({}, 0, 0);
    rows_.insert(rows_.begin(), std::move(entry));
    endInsertRows();
    emit countChanged();
}

void AlarmHistoryModel::answered(qint64 eventId, const QDateTime& when, const QString& where) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].eventId != eventId) continue;
        rows_[i].answeredAt = when;
        rows_[i].answeredFrom = where;
        emit dataChanged(index(int(i)), index(int(i)), {AnswerTextRole, AnsweredRole});
        return;
    }
}
