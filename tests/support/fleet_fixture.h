#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "modules/devices/controllers/devices_controller.h"

#include "store_fixture.h"

// A filled device store for the view tests (QML type FleetFixture of Velmo.Testing): the fleet
// of StoreFixture, on its manual clock.
class FleetFixture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DevicesController* devicesController READ devicesController CONSTANT)
public:
    using QObject::QObject;

    DevicesController* devicesController() { return &fixture_.store(); }

    Q_INVOKABLE void loadFleet() { fixture_.loadFleet(); }
    // One position of a device; `attributes` is a JSON object's text, an empty address none.
    Q_INVOKABLE void addPosition(int id, int deviceId, const QString& attributes, double speed,
                                 const QString& address);
    Q_INVOKABLE void select(int deviceId) { fixture_.select(deviceId); }

private:
    StoreFixture fixture_;
};
