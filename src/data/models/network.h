#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/cell_tower.h"
#include "data/models/wifi_access_point.h"

// The radio networks a position was reported with: the cells and the Wi-Fi access points the
// device saw. "radioType" and "considerIp" are required; the server leaves a list out when it
// is empty (a Wi-Fi-only network has no "cellTowers"), so both lists are optional. Other keys
// are dropped on reading.
struct Network {
    QString radioType;
    bool considerIp = false;
    std::optional<std::vector<CellTower>> cellTowers;
    std::optional<std::vector<WifiAccessPoint>> wifiAccessPoints;

    static Network fromJson(const nlohmann::ordered_json& json);
    // "radioType", "considerIp", then each list that is present.
    nlohmann::ordered_json toJson() const;

    bool operator==(const Network&) const = default;
};
