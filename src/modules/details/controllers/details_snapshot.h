#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QString>

#include "modules/details/controllers/position_info_list_model.h"

#include "modules/devices/controllers/devices_controller.h"

// The details screen's content: the selected device and its latest position, read from the
// device store once, when the store is given. Later changes of the store are not followed;
// the screen shows the values of the moment it opened.
class DetailsSnapshot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DevicesController* devicesController READ devicesController WRITE
                   setDevicesController NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY contentChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY contentChanged)
    Q_PROPERTY(QAbstractItemModel* deviceInfos READ deviceInfos CONSTANT)
    Q_PROPERTY(QAbstractItemModel* positionInfos READ positionInfos CONSTANT)
public:
    using QObject::QObject;

    DevicesController* devicesController() const;
    // Reads the store now; nullptr: nothing selected.
    void setDevicesController(DevicesController* controller);

    QString title() const;
    bool hasDevice() const { return hasDevice_; }
    bool hasPosition() const { return hasPosition_; }
    QAbstractItemModel* deviceInfos() { return &deviceInfos_; }
    QAbstractItemModel* positionInfos() { return &positionInfos_; }
    const PositionInfoListModel& deviceInfoList() const { return deviceInfos_; }
    const PositionInfoListModel& positionInfoList() const { return positionInfos_; }

signals:
    void contentChanged();

private:
    void read(const DevicesController* store);

    QPointer<DevicesController> store_;
    bool read_ = false;
    bool hasDevice_ = false;
    bool hasPosition_ = false;
    PositionInfoListModel deviceInfos_;
    PositionInfoListModel positionInfos_;
};
