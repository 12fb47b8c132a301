/*
 * Presents the store's geofences as rows without copying them. Only the row count is kept here, so
 * the store must call reset() after its list changes and linksChanged() after a link or its busy
 * state changes. data() reads the rest from the store at the moment it is asked, so the store must
 * outlive the model.
 */
#include "modules/geofences/controller/geofence_list_model.h"

#include "data/utils/geofence_area.h"
#include "modules/geofences/controller/geofences_controllers.h"

GeofenceListModel::GeofenceListModel(const GeofencesControllers& store, QObject* parent)
    : QAbstractListModel(parent), store_(store) {}

int GeofenceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant GeofenceListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& list = store_.geofences();
    // rows_ can lag behind the store until reset() runs: if the list has shrunk from 5 to 3, row 4
    // still passes checkIndex() and would read past the end.
    if (std::size_t(index.row()) >= list.size()) return {};
    const GeofenceModel& g = list[std::size_t(index.row())];
    switch (role) {
        case IdRole:
            return double(g.id);
        case NameRole:
        case Qt::DisplayRole:
            return g.name;
        case SubtitleRole:
            return g.description.value_or(QStringLiteral("Sin descripción"));
        case EditableRole:
            return GeofencesControllers::isEditableArea(g.area);
        case LinkedRole:
            return store_.isLinked(g.id);
        case BusyRole:
            return store_.isLinkBusy(g.id);
        default:
            return {};
    }
}

QHash<int, QByteArray> GeofenceListModel::roleNames() const {
    return {{IdRole, "geofenceId"},     {NameRole, "name"},     {SubtitleRole, "subtitle"},
            {EditableRole, "editable"}, {LinkedRole, "linked"}, {BusyRole, "busy"}};
}

void GeofenceListModel::reset() {
    const int before = rows_;
    beginResetModel();
    rows_ = int(store_.geofences().size());
    endResetModel();
    if (before != rows_) emit countChanged();
}

void GeofenceListModel::linksChanged() {
    // An empty model has no first or last row to name in the signal.
    if (rows_ == 0) return;
    emit dataChanged(index(0), index(rows_ - 1), {LinkedRole, BusyRole});
}
