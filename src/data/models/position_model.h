#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "data/models/network.h"
#include "data/models/position_attributes.h"

// One fix reported by a device. Fields bear the names of their JSON keys and are read and
// written in this order. Date-times with a zone designator are UTC, without one local.
struct PositionModel {
    using Attributes = PositionAttributes;

    qint64 id = 0;
    Attributes attributes;
    qint64 deviceId = 0;
    QString protocol;
    QDateTime serverTime;
    QDateTime deviceTime;
    QDateTime fixTime;
    std::optional<bool> outdated;
    bool valid = false;
    double latitude = 0;   // degrees, any number
    double longitude = 0;  // degrees, any number
    double altitude = 0;   // strict real
    double speed = 0;      // knots, any number
    double course = 0;     // radians: the received degrees times pi / 180
    std::optional<QString> address;
    double accuracy = 0;  // strict real
    std::optional<Network> network;
    std::optional<std::vector<qint64>> geofenceIds;

    // Client field, not written: the course exactly as the server sent it, in degrees, for the
    // texts that show it (converting `course` back would not always give the same number).
    double courseDegrees = 0;

    // Fails, besides the rules of each key, for a place off the globe (latitude outside
    // -90..90, longitude outside -180..180) and for a speed or course that is not finite.
    static PositionModel fromJson(const nlohmann::ordered_json& json);
    // The checks of a read position's place and motion; JsonReadError for the first that fails.
    static void checkPlaceAndMotion(const PositionModel& position);
    // All 18 keys in order; the course in radians as held; absent values as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const PositionModel&) const = default;
};
