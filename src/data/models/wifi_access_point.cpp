#include "data/models/wifi_access_point.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

WifiAccessPoint WifiAccessPoint::fromJson(const Json& json) {
    requireObject(json);
    WifiAccessPoint w;
    w.macAddress = text(json, "macAddress");
    w.signalStrength = optionalInteger(json, "signalStrength");
    w.channel = optionalInteger(json, "channel");
    return w;
}

Json WifiAccessPoint::toJson() const {
    Json out = Json::object();
    out["macAddress"] = json_write::text(macAddress);
    json_write::putIfPresent(out, "signalStrength", signalStrength);
    json_write::putIfPresent(out, "channel", channel);
    return out;
}
