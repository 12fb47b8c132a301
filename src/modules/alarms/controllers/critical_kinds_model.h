#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>

#include "modules/alarms/controllers/alarm_settings.h"

// The "Alertas críticas" list: every alarm kind one can choose, its Spanish name and whether
// it is critical now. Follows the settings; `toggle` changes them.
class CriticalKindsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AlarmSettings* settings READ settings WRITE setSettings NOTIFY settingsChanged)
public:
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, CriticalRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AlarmSettings* settings() const { return settings_; }
    void setSettings(AlarmSettings* settings);
    Q_INVOKABLE void toggle(int row);

signals:
    void settingsChanged();

private:
    QPointer<AlarmSettings> settings_;
};
