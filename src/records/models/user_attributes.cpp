#include "records/models/user_attributes.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

UserAttributes UserAttributes::fromJson(const Json& json) {
    requireObject(json);
    UserAttributes a;
    a.activeMapStyles = optionalText(json, "activeMapStyles");
    a.notificationTokens = optionalText(json, "notificationTokens");
    a.positionItems = optionalText(json, "positionItems");
    a.deviceSecondary = optionalText(json, "deviceSecondary");
    a.speedUnit = optionalText(json, "speedUnit");
    a.unmodelled = otherKeys(json, {"activeMapStyles", "notificationTokens", "positionItems",
                                    "deviceSecondary", "speedUnit"});
    return a;
}

Json UserAttributes::toJson() const {
    Json out = Json::object();
    json_write::putIfPresent(out, "activeMapStyles", activeMapStyles);
    if (notificationTokens && *notificationTokens != QLatin1String("null"))
        out["notificationTokens"] = json_write::text(*notificationTokens);
    json_write::putIfPresent(out, "positionItems", positionItems);
    json_write::putIfPresent(out, "deviceSecondary", deviceSecondary);
    json_write::putIfPresent(out, "speedUnit", speedUnit);
    json_write::appendOtherKeys(out, unmodelled);
    return out;
}
