#include "records/models/trip_model.h"

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"

using namespace json_read;

TripModel TripModel::fromJson(const Json& json) {
    requireObject(json);
    TripModel t;
    t.deviceId = integer(json, "deviceId");
    t.deviceName = text(json, "deviceName");
    t.distance = anyReal(json, "distance");
    t.averageSpeed = anyReal(json, "averageSpeed");
    t.maxSpeed = anyReal(json, "maxSpeed");
    t.spentFuel = anyReal(json, "spentFuel");
    t.startOdometer = strictReal(json, "startOdometer");
    t.endOdometer = strictReal(json, "endOdometer");
    t.startTime = dateTime(json, "startTime");
    t.endTime = dateTime(json, "endTime");
    t.startPositionId = integer(json, "startPositionId");
    t.endPositionId = integer(json, "endPositionId");
    t.startLat = anyReal(json, "startLat");
    t.startLon = anyReal(json, "startLon");
    t.endLat = anyReal(json, "endLat");
    t.endLon = anyReal(json, "endLon");
    t.startAddress = any(json, "startAddress");
    t.endAddress = any(json, "endAddress");
    t.duration = anyReal(json, "duration");
    t.driverUniqueId = any(json, "driverUniqueId");
    t.driverName = any(json, "driverName");
    return t;
}

Json TripModel::toJson() const {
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
    out["startPositionId"] = startPositionId;
    out["endPositionId"] = endPositionId;
    out["startLat"] = startLat;
    out["startLon"] = startLon;
    out["endLat"] = endLat;
    out["endLon"] = endLon;
    out["startAddress"] = startAddress;
    out["endAddress"] = endAddress;
    out["duration"] = duration;
    out["driverUniqueId"] = driverUniqueId;
    out["driverName"] = driverName;
    return out;
}
