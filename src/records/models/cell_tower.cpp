#include "records/models/cell_tower.h"

#include "records/utils/json_readers.h"

using namespace json_read;

CellTower CellTower::fromJson(const Json& json) {
    requireObject(json);
    CellTower c;
    c.cellId = integer(json, "cellId");
    c.locationAreaCode = integer(json, "locationAreaCode");
    c.mobileCountryCode = integer(json, "mobileCountryCode");
    c.mobileNetworkCode = integer(json, "mobileNetworkCode");
    return c;
}

Json CellTower::toJson() const {
    Json out = Json::object();
    out["cellId"] = cellId;
    out["locationAreaCode"] = locationAreaCode;
    out["mobileCountryCode"] = mobileCountryCode;
    out["mobileNetworkCode"] = mobileNetworkCode;
    return out;
}
