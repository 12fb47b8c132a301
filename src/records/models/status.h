#pragma once

#include "records/models/enum_values.h"

// A device's connection status as the server reports it.
enum class Status { online, offline, unknown };

// The one table between status texts and `Status`: "offline", "online", "unknown".
const EnumValues<Status>& statusValues();
