#pragma once

#include <QSortFilterProxyModel>
#include <QString>

class DevicesController;

// The device list as the drawer shows it: the devices whose name holds the search text (any
// case) and that are in the state the count bar filters by. A device that changes state
// comes and goes with its row's change.
class DeviceFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit DeviceFilterModel(const DevicesController& store, QObject* parent = nullptr);

    void setSearchText(const QString& text);
    // The count bar's filter changed.
    void refilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const DevicesController& store_;
    QString search_;
};
