#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One Wi-Fi access point a device saw. "macAddress" is required; the signal strength and the
// channel are optional integers. Other keys are dropped on reading.
struct WifiAccessPoint {
    QString macAddress;
    std::optional<qint64> signalStrength;
    std::optional<qint64> channel;

    static WifiAccessPoint fromJson(const nlohmann::ordered_json& json);
    // "macAddress", then the optional keys that are present.
    nlohmann::ordered_json toJson() const;

    bool operator==(const WifiAccessPoint&) const = default;
};
