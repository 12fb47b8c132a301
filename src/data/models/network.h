#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "data/models/cell_tower.h"

// Cellular network details of a position. All three keys are required; other keys are
// dropped on reading.
struct Network {
    QString radioType;
    bool considerIp = false;
    std::vector<CellTower> cellTowers;

    static Network fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const Network&) const = default;
};
