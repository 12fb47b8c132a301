#include "data/models/network.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"

using namespace json_read;

namespace {
template <class Record>
std::optional<std::vector<Record>> optionalList(const Json& json, std::string_view key) {
    const Json* value = find(json, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return list(json, key, Record::fromJson);
}

template <class Record>
void putList(Json& out, const char* key, const std::optional<std::vector<Record>>& records) {
    if (!records) return;
    Json list = Json::array();
    for (const Record& r : *records) list.push_back(r.toJson());
    out[key] = std::move(list);
}
}  // namespace

Network Network::fromJson(const Json& json) {
    requireObject(json);
    Network n;
    n.radioType = text(json, "radioType");
    n.considerIp = boolean(json, "considerIp");
    n.cellTowers = optionalList<CellTower>(json, "cellTowers");
    n.wifiAccessPoints = optionalList<WifiAccessPoint>(json, "wifiAccessPoints");
    return n;
}

Json Network::toJson() const {
    Json out = Json::object();
    out["radioType"] = json_write::text(radioType);
    out["considerIp"] = considerIp;
    putList(out, "cellTowers", cellTowers);
    putList(out, "wifiAccessPoints", wifiAccessPoints);
    return out;
}
