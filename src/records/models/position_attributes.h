#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The sensor readings of a position. A tracker's protocol decides how it writes each value
// (85 or 85.0 or "85"), so the values are read by what they are: a numeric reading takes a
// number written in either form, a flag a boolean, `result` a text. A value of another kind
// counts as absent for everything that computes with it and is kept in `asReceived` for the
// details screen; no value ever makes a position unreadable. Every value may be absent except
// `ignition`, which reads as false when absent or unusable (`ignitionReported` tells a
// tracker without one, such as a phone, from an engine that is off). Other attribute keys are
// dropped.
struct PositionAttributes {
    std::optional<double> alarm1Status;
    std::optional<double> otherStatus;
    std::optional<double> alarm2Status;
    std::optional<double> alarm3Status;
    std::optional<double> engineStatus;
    std::optional<double> distance;       // metres
    std::optional<double> totalDistance;  // metres
    std::optional<bool> motion;
    std::optional<double> hours;  // engine time in milliseconds
    bool ignition = false;
    bool ignitionReported = false;
    std::optional<bool> blocked;
    std::optional<double> batteryLevel;  // percentage
    std::optional<bool> charge;
    std::optional<double> power;    // volts
    std::optional<double> battery;  // volts
    std::optional<double> type;
    std::optional<double> status;
    std::optional<double> rssi;
    std::optional<double> sat;
    std::optional<double> event;
    std::optional<double> hdop;
    std::optional<double> odometer;  // metres
    std::optional<double> input;
    std::optional<double> output;
    std::optional<nlohmann::ordered_json> adc1;  // kept as received
    std::optional<nlohmann::ordered_json> adc2;
    std::optional<nlohmann::ordered_json> adc3;
    std::optional<QString> result;  // the reply text of a command
    // The keys above whose value came in a kind the key is not read as (a text "status", an
    // object under "power"), with the value as received, in the order read.
    nlohmann::ordered_json asReceived = nlohmann::ordered_json::object();

    static PositionAttributes fromJson(const nlohmann::ordered_json& json);
    // All 28 keys in the order above: each value as read, a value kept in asReceived as it
    // came, absent values as null.
    nlohmann::ordered_json toJson() const;

    // The value a details row shows for a key kept in asReceived, in its text form; nothing
    // when the key read normally or was absent.
    std::optional<QString> receivedText(const char* key) const;

    // Display texts; each is "N/A" when its value is absent.
    QString formattedDistance() const;       // distance / 1000, two decimals, " km"
    QString formattedTotalDistance() const;  // totalDistance / 1000, two decimals, " km"
    QString formattedHours() const;          // "2 h 30 min" for 9,000,000 ms
    QString formattedPower() const;          // power, two decimals, " V"
    QString formattedBattery() const;        // batteryLevel as a whole number followed by "%"

    bool operator==(const PositionAttributes&) const = default;
};
