#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The device attributes this client keeps; every one may be absent. Other attribute keys are
// dropped on reading. Keys with a dot are held under camel-case names.
struct DeviceAttributes {
    std::optional<QString> commandSender;             // "command.sender"
    std::optional<QString> devicePassword;            // "devicePassword"
    std::optional<QString> deviceImage;               // "deviceImage"
    std::optional<bool> reportIgnoreOdometer;         // "report.ignoreOdometer"
    std::optional<qint64> deviceInactivityStart;      // "deviceInactivityStart"
    std::optional<double> speedLimit;                 // "speedLimit", any number
    std::optional<QString> notificationTokens;        // "notificationTokens"
    std::optional<qint64> deviceInactivityPeriod;     // "deviceInactivityPeriod"
    std::optional<QString> processingCopyAttributes;  // "processing.copyAttributes"
    std::optional<QString> forwardUrl;                // "forward.url"
    std::optional<qint64> fuelDropThreshold;          // "fuelDropThreshold"
    std::optional<qint64> fuelIncreaseThreshold;      // "fuelIncreaseThreshold"
    std::optional<QString> webReportColor;            // "web.reportColor"
    std::optional<QString> decoderTimezone;           // "decoder.timezone"

    static DeviceAttributes fromJson(const nlohmann::ordered_json& json);
    // The present keys only, in the order above.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceAttributes&) const = default;
};
