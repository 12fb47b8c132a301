#include "records/utils/map_helpers.h"

#include "records/utils/fleet_state.h"

DeviceMarker getMarker(const DeviceModel& device, const PositionModel& position) {
    DeviceMarker marker;
    marker.key = device.id;
    marker.latitude = position.latitude;
    marker.longitude = position.longitude;
    marker.name = device.name;
    marker.category = device.category;
    marker.course = position.course;
    marker.states = fleetStateBits(device, &position);
    marker.statusColor = device.statusColor;
    return marker;
}

std::vector<DeviceMarker> getDevicesMarkers(const std::vector<DeviceModel>& devices,
                                            const QHash<qint64, PositionModel>& positions) {
    std::vector<DeviceMarker> markers;
    markers.reserve(positions.size());
    for (const DeviceModel& device : devices) {
        const auto it = positions.constFind(device.id);
        if (it != positions.constEnd()) markers.push_back(getMarker(device, *it));
    }
    return markers;
}
