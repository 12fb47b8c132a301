#pragma once

#include <QString>

// The colour of a device's state on the map and in lists (see getDeviceStatusColor).
enum class StatusColor { grey, green, amber, red, indigo, blue };

// The Material colour of each state, as "#RRGGBB": grey #9E9E9E, green #4CAF50,
// amber #FFC107, red #F44336, indigo #3F51B5, blue #2196F3.
QString statusColorHex(StatusColor color);
