#include "records/models/notification_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

NotificationModel NotificationModel::fromJson(const Json& json) {
    requireObject(json);
    NotificationModel n;
    n.id = integer(json, "id");
    n.attributes = nested(json, "attributes", NotificationAttributes::fromJson);
    n.description = optionalText(json, "description");
    n.calendarId = integer(json, "calendarId");
    n.always = boolean(json, "always");
    n.type = text(json, "type");
    n.commandId = integer(json, "commandId");
    n.notificators = text(json, "notificators");
    n.unmodelled = otherKeys(json, {"id", "attributes", "description", "calendarId", "always",
                                    "type", "commandId", "notificators"});
    return n;
}

Json NotificationModel::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["attributes"] = attributes.toJson();
    out["description"] = json_write::orNull(description);
    out["calendarId"] = calendarId;
    out["always"] = always;
    out["type"] = json_write::text(type);
    out["commandId"] = commandId;
    out["notificators"] = json_write::text(notificators);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
