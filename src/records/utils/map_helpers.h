#pragma once

#include <QHash>
#include <QSizeF>
#include <QString>
#include <vector>

#include "records/models/device_model.h"
#include "records/models/position_model.h"
#include "records/utils/status_color.h"

// The home map's marker of one device: where it stands and what it shows. Only what the
// marker draws is kept (not the records: a fleet of thousands holds one marker each).
struct DeviceMarker {
    qint64 key = 0;       // the device's id
    double latitude = 0;  // the position's point
    double longitude = 0;
    QSizeF size{80, 80};  // centred on the point
    QString name;         // the device's
    QString category;     // the device's category (its picture)
    double course = 0;    // the position's, in radians
    // The device's states at this position (fleetStateBits), for the count bar's filter.
    unsigned states = 0;
    StatusColor statusColor = StatusColor::grey;  // as the device store holds it
};

// The marker of a device at a position.
DeviceMarker getMarker(const DeviceModel& device, const PositionModel& position);

// One marker per device that has a position, in the order of the devices.
std::vector<DeviceMarker> getDevicesMarkers(const std::vector<DeviceModel>& devices,
                                            const QHash<qint64, PositionModel>& positions);
