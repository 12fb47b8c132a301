#pragma once

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

struct PositionModel;

// One line of a position's readable values.
struct PositionInfo {
    QString label;  // Spanish label, e.g. "Velocidad"
    QString value;  // formatted value, e.g. "18.52 km/h"
    QString icon;   // Material icon name, e.g. "speed"

    bool operator==(const PositionInfo&) const = default;
};

// The ordered list of a position's readable values: rows 1 to 4 ("Id", the three times),
// 6 to 11 (place, speed, distances, course) and 13 ("Encendido") always; the others only when
// their value is present. Date-times are shown in local time ("dd-MM-yyyy h:mm:ss a").
QList<PositionInfo> getPositionInfo(const PositionModel& position);

// Kilometres per hour in a knot: tracking servers give every speed in knots.
inline constexpr double kKmhPerKnot = 1.852;

// A speed in knots as km/h text: knots x 1.852 rounded to two decimals, in shortest form,
// followed by " km/h" (10 -> "18.52 km/h", 0 -> "0.0 km/h", 27 -> "50.0 km/h").
QString speedText(double knots);

// The text form of a kept-as-received value: a text as it is, an integer in decimal, a real in
// shortest form, true or false; lists and objects as JSON.
QString jsonValueText(const nlohmann::ordered_json& value);
