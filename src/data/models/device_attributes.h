#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The device attributes this client reads; every one may be absent. Keys with a dot are held
// under camel-case names. Attributes are read by value: a number in either form (5, 0.5), a
// text, a boolean; a value of another kind counts as absent and never makes the device
// unreadable. Other attribute keys are kept as read and written back after these.
struct DeviceAttributes {
    std::optional<QString> commandSender;             // "command.sender"
    std::optional<QString> devicePassword;            // "devicePassword"
    std::optional<QString> deviceImage;               // "deviceImage"
    std::optional<bool> reportIgnoreOdometer;         // "report.ignoreOdometer"
    std::optional<double> deviceInactivityStart;      // "deviceInactivityStart"
    std::optional<double> speedLimit;                 // "speedLimit"
    std::optional<QString> notificationTokens;        // "notificationTokens"
    std::optional<double> deviceInactivityPeriod;     // "deviceInactivityPeriod"
    std::optional<QString> processingCopyAttributes;  // "processing.copyAttributes"
    std::optional<QString> forwardUrl;                // "forward.url"
    std::optional<double> fuelDropThreshold;          // "fuelDropThreshold"
    std::optional<double> fuelIncreaseThreshold;      // "fuelIncreaseThreshold"
    std::optional<QString> webReportColor;            // "web.reportColor"
    std::optional<QString> decoderTimezone;           // "decoder.timezone"
    // Keys read but not modelled, in the order read: written back unchanged after the others,
    // so that a server that replaces the whole record keeps them.
    nlohmann::ordered_json unmodelled = nlohmann::ordered_json::object();
    // The modelled keys as they were read, so that each goes back in the form it came in
    // (5 stays 5, 5.0 stays 5.0, a text stays a text) while its field holds what was read.
    nlohmann::ordered_json asReceived = nlohmann::ordered_json::object();

    static DeviceAttributes fromJson(const nlohmann::ordered_json& json);
    // The present keys only, in the order above (each in the form it was read in, unless its
    // field was changed since), then the unmodelled keys.
    nlohmann::ordered_json toJson() const;

    bool operator==(const DeviceAttributes&) const = default;
};
