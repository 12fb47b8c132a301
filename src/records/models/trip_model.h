#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// One journey of a device between two stops, an element of the trips report. Fields bear the
// names of their JSON keys and are read and written in this order.
struct TripModel {
    qint64 deviceId = 0;
    QString deviceName;
    double distance = 0;       // metres, any number
    double averageSpeed = 0;   // any number
    double maxSpeed = 0;       // any number
    double spentFuel = 0;      // any number
    double startOdometer = 0;  // metres, strict real
    double endOdometer = 0;    // metres, strict real
    QDateTime startTime;
    QDateTime endTime;
    qint64 startPositionId = 0;
    qint64 endPositionId = 0;
    double startLat = 0;  // any number
    double startLon = 0;
    double endLat = 0;
    double endLon = 0;
    nlohmann::ordered_json startAddress;  // any value, kept as received (missing: null)
    nlohmann::ordered_json endAddress;
    double duration = 0;  // milliseconds, any number
    nlohmann::ordered_json driverUniqueId;
    nlohmann::ordered_json driverName;

    static TripModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const TripModel&) const = default;
};
