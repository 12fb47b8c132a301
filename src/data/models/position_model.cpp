#include "data/models/position_model.h"

#include <cmath>
#include <numbers>

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

void PositionModel::checkPlaceAndMotion(const PositionModel& p) {
    const auto outside = [](const char* key, double value, double limit) {
        return JsonReadError(QString::fromLatin1(key), QStringLiteral("%1 is outside -%2..%2")
                                                           .arg(QString::number(value))
                                                           .arg(QString::number(limit)));
    };
    // Written so that a NaN fails too.
    if (!(p.latitude >= -90 && p.latitude <= 90)) throw outside("latitude", p.latitude, 90);
    if (!(p.longitude >= -180 && p.longitude <= 180)) throw outside("longitude", p.longitude, 180);
    if (!std::isfinite(p.speed))
        throw JsonReadError(QStringLiteral("speed"), QStringLiteral("not a finite number"));
    if (!std::isfinite(p.courseDegrees))
        throw JsonReadError(QStringLiteral("course"), QStringLiteral("not a finite number"));
}

PositionModel PositionModel::fromJson(const Json& json) {
    requireObject(json);
    PositionModel p;
    p.id = integer(json, "id");
    p.attributes = nested(json, "attributes", PositionAttributes::fromJson);
    p.deviceId = integer(json, "deviceId");
    p.protocol = text(json, "protocol");
    p.serverTime = dateTime(json, "serverTime");
    p.deviceTime = dateTime(json, "deviceTime");
    p.fixTime = dateTime(json, "fixTime");
    p.outdated = optionalBoolean(json, "outdated");
    p.valid = boolean(json, "valid");
    p.latitude = anyReal(json, "latitude");
    p.longitude = anyReal(json, "longitude");
    p.altitude = strictReal(json, "altitude");
    p.speed = anyReal(json, "speed");
    p.courseDegrees = anyReal(json, "course");
    p.course = p.courseDegrees * std::numbers::pi / 180;
    p.address = optionalText(json, "address");
    p.accuracy = strictReal(json, "accuracy");
    checkPlaceAndMotion(p);
    if (const Json* network = find(json, "network"); network && !network->is_null()) {
        p.network = nested(json, "network", Network::fromJson);
    }
    if (const Json* ids = find(json, "geofenceIds"); ids && !ids->is_null()) {
        p.geofenceIds = list(json, "geofenceIds", integerValue);
    }
    return p;
}

Json PositionModel::toJson() const {
    using json_write::dateTime;
    using json_write::orNull;
    Json out = Json::object();
    out["id"] = id;
    out["attributes"] = attributes.toJson();
    out["deviceId"] = deviceId;
    out["protocol"] = json_write::text(protocol);
    out["serverTime"] = dateTime(serverTime);
    out["deviceTime"] = dateTime(deviceTime);
    out["fixTime"] = dateTime(fixTime);
    out["outdated"] = orNull(outdated);
    out["valid"] = valid;
    out["latitude"] = latitude;
    out["longitude"] = longitude;
    out["altitude"] = altitude;
    out["speed"] = speed;
    // Radians go out here, not the received degrees: a course read as 180 is written as about
    // 3.14159.
    out["course"] = course;
    out["address"] = orNull(address);
    out["accuracy"] = accuracy;
    out["network"] = network ? network->toJson() : Json(nullptr);
    // A list that is held but empty is written as [], so it stays distinct from an absent one,
    // written as null.
    out["geofenceIds"] = geofenceIds ? Json(*geofenceIds) : Json(nullptr);
    return out;
}
