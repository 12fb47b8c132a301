#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The sensor readings of a position. Every value may be absent except `ignition`, which reads
// as false when absent or null. Other attribute keys are dropped on reading.
struct PositionAttributes {
    std::optional<qint64> alarm1Status;
    std::optional<qint64> otherStatus;
    std::optional<qint64> alarm2Status;
    std::optional<qint64> alarm3Status;
    std::optional<qint64> engineStatus;
    std::optional<double> distance;       // metres, strict real
    std::optional<double> totalDistance;  // metres, strict real
    std::optional<bool> motion;
    std::optional<qint64> hours;  // engine time in milliseconds
    bool ignition = false;
    std::optional<bool> blocked;
    std::optional<qint64> batteryLevel;  // percentage
    std::optional<bool> charge;
    std::optional<double> power;    // volts, strict real
    std::optional<double> battery;  // volts, strict real
    std::optional<qint64> type;
    std::optional<qint64> status;
    std::optional<qint64> rssi;
    std::optional<qint64> sat;
    std::optional<qint64> event;
    std::optional<double> hdop;  // strict real
    std::optional<qint64> odometer;
    std::optional<qint64> input;
    std::optional<qint64> output;
    std::optional<nlohmann::ordered_json> adc1;  // kept as received
    std::optional<nlohmann::ordered_json> adc2;
    std::optional<nlohmann::ordered_json> adc3;
    std::optional<QString> result;  // the reply text of a command

    static PositionAttributes fromJson(const nlohmann::ordered_json& json);
    // All 28 keys in the order above; absent values as null.
    nlohmann::ordered_json toJson() const;

    // Display texts; each is "N/A" when its value is absent.
    QString formattedDistance() const;       // distance / 1000, two decimals, " km"
    QString formattedTotalDistance() const;  // totalDistance / 1000, two decimals, " km"
    QString formattedHours() const;          // "2 h 30 min" for 9,000,000 ms
    QString formattedPower() const;          // power, two decimals, " V"
    QString formattedBattery() const;        // batteryLevel followed by "%"

    bool operator==(const PositionAttributes&) const = default;
};
