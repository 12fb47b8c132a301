#include "records/models/stop_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

StopModel StopModel::fromJson(const Json& json) {
    requireObject(json);
    StopModel s;
    s.deviceId = integer(json, "deviceId");
    s.deviceName = text(json, "deviceName");
    s.distance = strictReal(json, "distance");
    s.averageSpeed = strictReal(json, "averageSpeed");
    s.maxSpeed = strictReal(json, "maxSpeed");
    s.spentFuel = strictReal(json, "spentFuel");
    s.startOdometer = strictReal(json, "startOdometer");
    s.endOdometer = strictReal(json, "endOdometer");
    s.startTime = dateTime(json, "startTime");
    s.endTime = dateTime(json, "endTime");
    s.positionId = integer(json, "positionId");
    s.latitude = anyReal(json, "latitude");
    s.longitude = anyReal(json, "longitude");
    s.address = any(json, "address");
    s.duration = integer(json, "duration");
    s.engineHours = integer(json, "engineHours");
    return s;
}

Json StopModel::toJson() const {
    using json_write::dateTime;
    Json out = Json::object();
    out["deviceId"] = deviceId;
    out["deviceName"] = json_write::text(deviceName);
    out["distance"] = distance;
    out["averageSpeed"] = averageSpeed;
    out["maxSpeed"] = maxSpeed;
    out["spentFuel"] = spentFuel;
    out["startOdometer"] = startOdometer;
    out["endOdometer"] = endOdometer;
    out["startTime"] = dateTime(startTime);
    out["endTime"] = dateTime(endTime);
    out["positionId"] = positionId;
    out["latitude"] = latitude;
    out["longitude"] = longitude;
    out["address"] = address;
    out["duration"] = duration;
    out["engineHours"] = engineHours;
    return out;
}
