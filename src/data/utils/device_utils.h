#pragma once

#include <QString>

#include "data/utils/status_color.h"

struct DeviceModel;
struct PositionModel;

// The colour of a device's state from its status and its last position (nullptr: none).
// Rows are tried top to bottom; the first match wins. Speed is the position's speed in knots;
// an absent motion matches neither "motion is true" nor "motion is false", and a speed that is
// not a number matches no comparison.
//   no position                                              -> grey
//   online, ignition on,  motion true or speed > 0           -> green
//   online, ignition on,  motion false or speed <= 0.5       -> amber
//   online, ignition off, motion false or speed <= 0.5       -> red
//   online, ignition off, motion true or speed > 0           -> indigo
//   online, otherwise                                        -> grey
//   offline                                                  -> blue
//   unknown                                                  -> grey
StatusColor getDeviceStatusColor(const DeviceModel& device, const PositionModel* position);

// The device's contact as text: the text the server sent, a number written out, "" for none
// (the server keeps the field as any JSON value).
QString contactText(const DeviceModel& device);
