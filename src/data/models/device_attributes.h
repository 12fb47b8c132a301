#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The device attributes this client reads; every one may be absent. Other attribute keys are
// kept as read and written back after these. Keys with a dot are held under camel-case names.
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
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();

    static DeviceAttributes fromJson(const nlohmann::ordered_json& json);
    // The present keys only, in the order above, then the unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceAttributes&) const = default;
};
