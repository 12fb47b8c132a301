#include "records/models/summary_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

SummaryModel SummaryModel::fromJson(const Json& json) {
    requireObject(json);
    SummaryModel s;
    s.deviceId = integer(json, "deviceId");
    s.deviceName = text(json, "deviceName");
    s.distance = strictReal(json, "distance");
    s.averageSpeed = anyReal(json, "averageSpeed");
    s.maxSpeed = anyReal(json, "maxSpeed");
    s.spentFuel = strictReal(json, "spentFuel");
    s.startOdometer = strictReal(json, "startOdometer");
    s.endOdometer = strictReal(json, "endOdometer");
    s.startTime = dateTime(json, "startTime");
    s.endTime = dateTime(json, "endTime");
    s.startHours = integer(json, "startHours");
    s.endHours = integer(json, "endHours");
    s.engineHours = integer(json, "engineHours");
    return s;
}

Json SummaryModel::toJson() const {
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
    out["startHours"] = startHours;
    out["endHours"] = endHours;
    out["engineHours"] = engineHours;
    return out;
}
