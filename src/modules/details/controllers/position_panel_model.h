#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractItemModel>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "modules/details/controllers/position_info_list_model.h"

#include "modules/devices/controllers/devices_controller.h"
struct DeviceModel;
struct PositionModel;

// What the position panel shows: a header (device name, status colour, time of the fix) and
// the readable values of a position as tiles.
//
// Given a device store, it follows the store's selected device and that device's latest
// position, and refreshes only when the selection changes or the selected device's row of the
// store's list changes. A new position of the same device updates the values in place (the
// tiles and the panel stay). Report screens call show() with a position and no device instead.
class PositionPanelModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DevicesController* devicesController READ devicesController WRITE
                   setDevicesController NOTIFY devicesControllerChanged)
    Q_PROPERTY(bool hasDevice READ hasDevice NOTIFY contentChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY contentChanged)
    Q_PROPERTY(QString name READ name NOTIFY contentChanged)
    Q_PROPERTY(QString statusColor READ statusColor NOTIFY contentChanged)
    Q_PROPERTY(QString fixTimeText READ fixTimeText NOTIFY contentChanged)
    Q_PROPERTY(QAbstractItemModel* infos READ infos CONSTANT)
public:
    explicit PositionPanelModel(QObject* parent = nullptr);
    ~PositionPanelModel() override;

    DevicesController* devicesController() const;
    // Starts following the store (nullptr stops).
    void setDevicesController(DevicesController* controller);

    // Shows a device (or none: no header) and a position (or none: "No device data").
    // While a store is followed, its next change replaces what was shown.
    void show(const DeviceModel* device, const PositionModel* position);

    bool hasDevice() const { return hasDevice_; }
    bool hasPosition() const { return hasPosition_; }
    QString name() const { return name_; }
    QString statusColor() const { return statusColor_; }
    QString fixTimeText() const { return fixTimeText_; }
    QAbstractItemModel* infos() { return &infos_; }
    const PositionInfoListModel& infoList() const { return infos_; }

signals:
    void devicesControllerChanged();
    void contentChanged();

private:
    void refreshFromStore();
    void rowsChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void setContent(bool hasDevice, const QString& name, const QString& statusColor,
                    const PositionModel* position);

    QPointer<DevicesController> store_;
    QList<QMetaObject::Connection> connections_;
    bool hasDevice_ = false;
    bool hasPosition_ = false;
    QString name_;
    QString statusColor_;
    QString fixTimeText_;
    PositionInfoListModel infos_;
};
