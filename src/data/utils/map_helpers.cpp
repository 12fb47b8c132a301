/*
 * Joins devices with their latest given positions by device id: getDevicesMarkers looks each one
 * up, and getMarker copies both records into a marker that no longer depends on its inputs.
 */
#include "data/utils/map_helpers.h"

DeviceMarker getMarker(const DeviceModel& device, const PositionModel& position) {
    DeviceMarker marker;
    marker.key = device.id;
    marker.latitude = position.latitude;
    marker.longitude = position.longitude;
    marker.device = device;
    marker.position = position;
    marker.statusColor = device.statusColor;
    return marker;
}

std::vector<DeviceMarker> getDevicesMarkers(const std::vector<DeviceModel>& devices,
                                            const QHash<qint64, PositionModel>& positions) {
    std::vector<DeviceMarker> markers;
    markers.reserve(positions.size());
    for (const DeviceModel& device : devices) {
        // constFind tells a missing position, which yields no marker, from a stored one at 0, 0.
        const auto it = positions.constFind(device.id);
        if (it != positions.constEnd()) markers.push_back(getMarker(device, *it));
    }
    return markers;
}
