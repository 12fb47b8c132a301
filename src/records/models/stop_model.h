#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// One stay of a device in one place, an element of the stops report. Fields bear the names of
// their JSON keys and are read and written in this order.
struct StopModel {
    qint64 deviceId = 0;
    QString deviceName;
    double distance = 0;       // strict real
    double averageSpeed = 0;   // strict real
    double maxSpeed = 0;       // strict real
    double spentFuel = 0;      // litres, strict real
    double startOdometer = 0;  // metres, strict real
    double endOdometer = 0;    // metres, strict real
    QDateTime startTime;
    QDateTime endTime;
    qint64 positionId = 0;
    double latitude = 0;             // any number
    double longitude = 0;            // any number
    nlohmann::ordered_json address;  // any value, kept as received (missing: null)
    qint64 duration = 0;             // milliseconds
    qint64 engineHours = 0;          // milliseconds of engine running time

    static StopModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const StopModel&) const = default;
};
