#pragma once

#include <qcoro/qcorotask.h>

#include <vector>

#include "records/utils/map_helpers.h"

struct DeviceModel;
struct EventModel;
struct PositionModel;

// What the device store asks of the home map while the home map exists: move the camera to a
// device, rebuild one device's marker (or many), show an event's pop-up. The home map registers
// itself in the container under this type for as long as it lives.
class HomeMapLink {
public:
    virtual ~HomeMapLink() = default;
    // Flies the camera to the position; true when the flight ran to its end (or the camera was
    // already there), false when something interrupted it (another flight, a gesture, a tap).
    // The position is taken by value: the coroutine keeps its own copy while the camera moves.
    virtual QCoro::Task<bool> centerToDevice(PositionModel position, double zoom) = 0;
    virtual void setMarker(const DeviceModel& device, const PositionModel& position) = 0;
    // Many devices' markers at once (a batch of the fleet's loaded positions): one change of
    // the map for all of them.
    virtual void setMarkers(std::vector<DeviceMarker> markers) = 0;
    virtual void onEventPopupShow(const EventModel& event) = 0;
};
