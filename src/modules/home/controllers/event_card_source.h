#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/event_card.h"

// The event pop-up's card of one device, kept current: read from the device store when the
// store or the device is given, and again whenever the store's devices or latest events change;
// `cardChanged` comes only when a line of the card changed. Made by the pop-up that shows it.
class EventCardSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DevicesController* devicesController READ devicesController WRITE
                   setDevicesController NOTIFY devicesControllerChanged)
    // The device's id (a marker's key).
    Q_PROPERTY(double deviceId READ deviceNumber WRITE setDeviceNumber NOTIFY deviceIdChanged)
    Q_PROPERTY(EventCard card READ card NOTIFY cardChanged)
public:
    using QObject::QObject;

    DevicesController* devicesController() const { return store_; }
    void setDevicesController(DevicesController* store);
    qint64 deviceId() const { return deviceId_; }
    void setDeviceId(qint64 id);
    const EventCard& card() const { return card_; }

    // The card of the device as the store has it now; without the device its id stands for
    // the name, without an event the type is empty and the time "Sin hora".
    static EventCard cardFor(const DevicesController& store, qint64 deviceId);

signals:
    void devicesControllerChanged();
    void deviceIdChanged();
    void cardChanged();

private:
    double deviceNumber() const { return double(deviceId_); }
    void setDeviceNumber(double id);
    void refresh();

    QPointer<DevicesController> store_;
    qint64 deviceId_ = 0;
    EventCard card_;
};
