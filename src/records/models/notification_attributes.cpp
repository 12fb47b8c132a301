#include "records/models/notification_attributes.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

NotificationAttributes NotificationAttributes::fromJson(const Json& json) {
    requireObject(json);
    NotificationAttributes a;
    a.alarms = optionalText(json, "alarms");
    a.unmodelled = otherKeys(json, {"alarms"});
    return a;
}

Json NotificationAttributes::toJson() const {
    Json out = Json::object();
    out["alarms"] = json_write::orNull(alarms);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
