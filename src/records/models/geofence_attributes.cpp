#include "records/models/geofence_attributes.h"

#include "records/utils/json_readers.h"

GeofenceAttributes GeofenceAttributes::fromJson(const json_read::Json& json) {
    json_read::requireObject(json);
    return {json_read::otherKeys(json, {})};
}

json_read::Json GeofenceAttributes::toJson() const {
    return unmodelled;
}
