#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>

// One cell tower of a position's network details; all four values are required integers.
struct CellTower {
    qint64 cellId = 0;
    qint64 locationAreaCode = 0;
    qint64 mobileCountryCode = 0;
    qint64 mobileNetworkCode = 0;

    static CellTower fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CellTower&) const = default;
};
