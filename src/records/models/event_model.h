#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// One event the server raised for a device. Fields bear the names of their JSON keys and are
// read and written in this order. Other keys are dropped on reading.
struct EventModel {
    qint64 id = 0;
    QString type;  // the server's text, unchanged ("ignitionOn", "alarm", ...)
    qint64 deviceId = 0;
    qint64 positionId = 0;
    QDateTime eventTime;                  // must parse
    std::optional<QDateTime> serverTime;  // text that does not parse reads as absent
    nlohmann::ordered_json attributes = nlohmann::ordered_json::object();  // absent/null: {}

    static EventModel fromJson(const nlohmann::ordered_json& json);
    // "id", "type", "deviceId", "positionId", "eventTime", then "serverTime" only when present,
    // then "attributes".
    nlohmann::ordered_json toJson() const;

    bool operator==(const EventModel&) const = default;
};
