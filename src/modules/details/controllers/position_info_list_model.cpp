/*
 * Serves labelled rows to a view and replaces them with few signals. Both setRows overloads end in
 * the same comparison: rows at equal positions are overwritten where they differ, then the tail is
 * inserted or removed. Going from 5 rows to 3, one dataChanged at most covers rows 0 to 2, and
 * rows 3 to 4 are removed.
 */
#include "modules/details/controllers/position_info_list_model.h"

#include <algorithm>

int PositionInfoListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant PositionInfoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case LabelRole:
            return row.info.label;
        case ValueRole:
            return row.info.value;
        case IconRole:
            return row.info.icon;
        case IconColorRole:
            return row.iconColor;
        default:
            return {};
    }
}

QHash<int, QByteArray> PositionInfoListModel::roleNames() const {
    return {{LabelRole, "label"},
            {ValueRole, "value"},
            {IconRole, "icon"},
            {IconColorRole, "iconColor"}};
}

void PositionInfoListModel::setRows(const QList<PositionInfo>& infos) {
    QList<Row> rows;
    rows.reserve(infos.size());
    for (const auto& info : infos) rows.append({info, QString()});
    setRows(std::move(rows));
}

void PositionInfoListModel::setRows(QList<Row> rows) {
    const int kept = static_cast<int>(std::min(rows_.size(), rows.size()));
    // Rows in place: one change signal over the span that differs.
    int first = -1;
    int last = -1;
    // If only rows 1 and 3 differ, the span is 1 to 3 and the unchanged row 2 is signalled too.
    for (int i = 0; i < kept; ++i) {
        if (rows_[i] == rows[i]) continue;
        rows_[i] = rows[i];
        if (first < 0) first = i;
        last = i;
    }
    if (first >= 0) emit dataChanged(index(first), index(last));

    const int oldCount = count();
    const int newCount = static_cast<int>(rows.size());
    if (newCount > oldCount) {
        // Both bounds are inclusive: growing from 3 to 5 rows announces 3 to 4.
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i) rows_.append(std::move(rows[i]));
        endInsertRows();
        emit countChanged();
    } else if (newCount < oldCount) {
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        rows_.resize(newCount);
        endRemoveRows();
        emit countChanged();
    }
}
