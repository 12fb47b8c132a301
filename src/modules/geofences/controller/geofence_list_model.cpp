#include "modules/geofences/controller/geofence_list_model.h"

#include "data/utils/geofence_area.h"
#include "modules/devices/controllers/devices_controller.h"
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
        case UnitsInsideRole:
            return int(unitsInside(g.id).size());
        case UnitsInsideTextRole: {
            const auto& ids = unitsInside(g.id);
            if (ids.empty()) return QStringLiteral("Ninguna unidad en la geocerca");
            QStringList names;
            for (std::size_t i = 0; i < ids.size() && i < 3; ++i) {
                const DeviceModel* d = devices_ ? devices_->getDeviceById(ids[i]) : nullptr;
                names << (d ? d->name : QStringLiteral("Dispositivo %1").arg(ids[i]));
            }
            QString text = QStringLiteral("En la geocerca: ") + names.join(QStringLiteral(", "));
            if (ids.size() > 3) text += QStringLiteral(" y %1 más").arg(ids.size() - 3);
            return text;
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> GeofenceListModel::roleNames() const {
    return {{IdRole, "geofenceId"},           {NameRole, "name"},
            {SubtitleRole, "subtitle"},       {EditableRole, "editable"},
            {LinkedRole, "linked"},           {BusyRole, "busy"},
            {UnitsInsideRole, "unitsInside"}, {UnitsInsideTextRole, "unitsInsideText"}};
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

void GeofenceListModel::setDevices(DevicesController* devices) {
    if (devices_) disconnect(devices_, nullptr, this, nullptr);
    devices_ = devices;
    if (devices_) {
        connect(devices_, &DevicesController::positionsChanged, this,
                &GeofenceListModel::positionsMoved);
        connect(devices_, &DevicesController::devicesChanged, this,
                &GeofenceListModel::positionsMoved);
    }
    positionsMoved();
}

void GeofenceListModel::positionsMoved() {
    insideDirty_ = true;
    // A live message moves many positions: the rows read them again once, at the end of the
    // turn.
    if (scheduled_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scheduled_ = false;
            if (rows_ > 0)
                emit dataChanged(index(0), index(rows_ - 1),
                                 {UnitsInsideRole, UnitsInsideTextRole});
        },
        Qt::QueuedConnection);
}

const std::vector<qint64>& GeofenceListModel::unitsInside(qint64 geofenceId) const {
    if (insideDirty_) {
        insideDirty_ = false;
        inside_.clear();
        if (devices_) {
            for (const DeviceModel& d : devices_->devices()) {
                const PositionModel* p = devices_->getPosition(d.id);
                if (!p || !p->geofenceIds) continue;
                for (qint64 id : *p->geofenceIds) inside_[id].push_back(d.id);
            }
        }
    }
    static const std::vector<qint64> none;
    const auto it = inside_.constFind(geofenceId);
    return it == inside_.constEnd() ? none : *it;
}
