#pragma once

// The kind of tracker a device carries. Its protocol decides which attributes a position has
// and how each is written: the same key comes as an integer from one family and as a real or a
// text from another.
enum class TrackerFamily {
    // A phone app: battery level as a real, no ignition, no network details.
    Phone,
    // A vehicle tracker of numbered I/O elements: integer event, odometer and engine hours,
    // real power and HDOP.
    VehicleIo,
    // A compact vehicle tracker: a numeric status word, whole volts, the event code as text,
    // an integer battery level and the cell it is in.
    VehicleCompact,
    // A vehicle tracker of a text protocol: status and event as texts, a real odometer, an
    // integer HDOP, a fuel level.
    VehicleText,
    // A personal tracker (a collar, a badge): integer battery level, steps, and the Wi-Fi
    // access points around it (only those when it stands indoors).
    Personal,
};

inline bool isVehicleFamily(TrackerFamily family) {
    return family == TrackerFamily::VehicleIo || family == TrackerFamily::VehicleCompact ||
           family == TrackerFamily::VehicleText;
}
