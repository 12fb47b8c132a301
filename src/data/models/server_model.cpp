#include "data/models/server_model.h"

#include "data/utils/json_readers.h"

using namespace json_read;

ServerModel ServerModel::fromJson(const nlohmann::ordered_json& json) {
    requireObject(json);
    ServerModel s;
    s.readonly = optionalBoolean(json, "readonly").value_or(false);
    s.deviceReadonly = optionalBoolean(json, "deviceReadonly").value_or(false);
    s.limitCommands = optionalBoolean(json, "limitCommands").value_or(false);
    s.disableReports = optionalBoolean(json, "disableReports").value_or(false);
    s.map = optionalText(json, "map");
    s.mapUrl = optionalText(json, "mapUrl");
    if (s.mapUrl && s.mapUrl->trimmed().isEmpty()) s.mapUrl.reset();
    s.latitude = optionalAnyReal(json, "latitude").value_or(0);
    s.longitude = optionalAnyReal(json, "longitude").value_or(0);
    s.zoom = optionalInteger(json, "zoom").value_or(0);
    return s;
}
