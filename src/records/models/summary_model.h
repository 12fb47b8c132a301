#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

// The totals of one device over a report period, an element of the summary report. Fields
// bear the names of their JSON keys and are read and written in this order.
struct SummaryModel {
    qint64 deviceId = 0;
    QString deviceName;
    double distance = 0;       // metres, strict real
    double averageSpeed = 0;   // any number
    double maxSpeed = 0;       // any number
    double spentFuel = 0;      // litres, strict real
    double startOdometer = 0;  // metres, strict real
    double endOdometer = 0;    // metres, strict real
    QDateTime startTime;
    QDateTime endTime;
    qint64 startHours = 0;
    qint64 endHours = 0;
    qint64 engineHours = 0;  // milliseconds of engine running time

    static SummaryModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const SummaryModel&) const = default;
};
