#include "records/models/geofence_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

GeofenceModel GeofenceModel::fromJson(const Json& json) {
    requireObject(json);
    GeofenceModel g;
    g.id = integer(json, "id");
    g.attributes = nested(json, "attributes", GeofenceAttributes::fromJson);
    g.calendarId = integer(json, "calendarId");
    g.name = text(json, "name");
    g.description = optionalText(json, "description");
    g.area = text(json, "area");
    g.unmodelled =
        otherKeys(json, {"id", "attributes", "calendarId", "name", "description", "area"});
    return g;
}

Json GeofenceModel::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["attributes"] = attributes.toJson();
    out["calendarId"] = calendarId;
    out["name"] = json_write::text(name);
    out["description"] = json_write::orNull(description);
    out["area"] = json_write::text(area);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
