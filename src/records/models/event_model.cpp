#include "records/models/event_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

EventModel EventModel::fromJson(const Json& json) {
    requireObject(json);
    EventModel e;
    e.id = integer(json, "id");
    e.type = text(json, "type");
    e.deviceId = integer(json, "deviceId");
    e.positionId = integer(json, "positionId");
    e.eventTime = dateTime(json, "eventTime");
    e.serverTime = lenientDateTime(json, "serverTime");
    if (const Json* attributes = find(json, "attributes"); attributes && !attributes->is_null()) {
        requireObject(*attributes, QStringLiteral("attributes"));
        e.attributes = *attributes;
    }
    return e;
}

Json EventModel::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["type"] = json_write::text(type);
    out["deviceId"] = deviceId;
    out["positionId"] = positionId;
    out["eventTime"] = json_write::dateTime(eventTime);
    if (serverTime) out["serverTime"] = json_write::dateTime(*serverTime);
    out["attributes"] = attributes;
    return out;
}
