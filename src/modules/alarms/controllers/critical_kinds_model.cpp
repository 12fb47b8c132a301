/*
 * Shows the fixed list of choosable kinds as rows and reads the critical flag from the settings at
 * each query, so no copy can go stale. A toggle writes to the settings alone; their change signal
 * comes back as dataChanged and refreshes the views.
 */
#include "modules/alarms/controllers/critical_kinds_model.h"

int CriticalKindsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(AlarmSettings::choosableKinds().size());
}

QVariant CriticalKindsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const QString& kind = AlarmSettings::choosableKinds().at(index.row());
    switch (role) {
        case KindRole:
            return kind;
        case Qt::DisplayRole:
        case LabelRole:
            return AlarmSettings::kindLabel(kind);
        case CriticalRole:
            // With no settings set, or once they are destroyed and the QPointer turns null, a kind
            // reads as not critical.
            return settings_ && settings_->isCriticalKind(kind);
        default:
            return {};
    }
}

QHash<int, QByteArray> CriticalKindsModel::roleNames() const {
    return {{KindRole, "kind"}, {LabelRole, "label"}, {CriticalRole, "critical"}};
}

void CriticalKindsModel::setSettings(AlarmSettings* settings) {
    if (settings == settings_) return;
    // Otherwise the former settings would go on refreshing rows that now show another object's
    // choices.
    if (settings_) disconnect(settings_, nullptr, this, nullptr);
    settings_ = settings;
    if (settings_) {
        connect(settings_, &AlarmSettings::criticalKindsChanged, this, [this] {
            if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CriticalRole});
        });
    }
    // The rows do not depend on the settings, so a swap needs no model reset.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CriticalRole});
    emit settingsChanged();
}

void CriticalKindsModel::toggle(int row) {
    if (!settings_ || row < 0 || row >= rowCount()) return;
    const QString& kind = AlarmSettings::choosableKinds().at(row);
    settings_->setCritical(kind, !settings_->isCriticalKind(kind));
}
