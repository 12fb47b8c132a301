/*
 * Converts a position's network details to and from JSON, with each cell tower converted by its
 * own type.
 */
#include "data/models/network.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

Network Network::fromJson(const Json& json) {
    requireObject(json);
    Network n;
    n.radioType = text(json, "radioType");
    n.considerIp = boolean(json, "considerIp");
    n.cellTowers = list(json, "cellTowers", CellTower::fromJson);
    return n;
}

Json Network::toJson() const {
    Json out = Json::object();
    out["radioType"] = json_write::text(radioType);
    out["considerIp"] = considerIp;
    // Starting from an array, not a null document, makes an empty tower list come out as [].
    Json towers = Json::array();
    for (const CellTower& t : cellTowers) towers.push_back(t.toJson());
    out["cellTowers"] = std::move(towers);
    return out;
}
