/*
 * Converts a position's sensor readings to and from JSON and formats some of them for display.
 * Reading treats each key on its own, so an absent reading stays empty without affecting the
 * others. The same keys and rules are applied a second time by the streaming list reader, so a
 * change here has to be made there too.
 */
#include "data/models/position_attributes.h"

#include "data/utils/json_readers.h"
#include "data/utils/json_writers.h"
#include "data/utils/number_text.h"

using namespace json_read;

PositionAttributes PositionAttributes::fromJson(const Json& json) {
    requireObject(json);
    PositionAttributes a;
    a.alarm1Status = optionalInteger(json, "alarm1Status");
    a.otherStatus = optionalInteger(json, "otherStatus");
    a.alarm2Status = optionalInteger(json, "alarm2Status");
    a.alarm3Status = optionalInteger(json, "alarm3Status");
    a.engineStatus = optionalInteger(json, "engineStatus");
    a.distance = optionalStrictReal(json, "distance");
    a.totalDistance = optionalStrictReal(json, "totalDistance");
    a.motion = optionalBoolean(json, "motion");
    a.hours = optionalInteger(json, "hours");
    // Absent and null are folded into false here, so toJson writes false where the server sent
    // nothing.
    a.ignition = optionalBoolean(json, "ignition").value_or(false);
    a.blocked = optionalBoolean(json, "blocked");
    a.batteryLevel = optionalInteger(json, "batteryLevel");
    a.charge = optionalBoolean(json, "charge");
    a.power = optionalStrictReal(json, "power");
    a.battery = optionalStrictReal(json, "battery");
    a.type = optionalInteger(json, "type");
    a.status = optionalInteger(json, "status");
    a.rssi = optionalInteger(json, "rssi");
    a.sat = optionalInteger(json, "sat");
    a.event = optionalInteger(json, "event");
    a.hdop = optionalStrictReal(json, "hdop");
    a.odometer = optionalInteger(json, "odometer");
    a.input = optionalInteger(json, "input");
    a.output = optionalInteger(json, "output");
    // The adc values have no fixed type, so the JSON value itself is kept instead of a number or
    // text.
    a.adc1 = optionalAny(json, "adc1");
    a.adc2 = optionalAny(json, "adc2");
    a.adc3 = optionalAny(json, "adc3");
    a.result = optionalText(json, "result");
    return a;
}

Json PositionAttributes::toJson() const {
    using json_write::orNull;
    Json out = Json::object();
    out["alarm1Status"] = orNull(alarm1Status);
    out["otherStatus"] = orNull(otherStatus);
    out["alarm2Status"] = orNull(alarm2Status);
    out["alarm3Status"] = orNull(alarm3Status);
    out["engineStatus"] = orNull(engineStatus);
    out["distance"] = orNull(distance);
    out["totalDistance"] = orNull(totalDistance);
    out["motion"] = orNull(motion);
    out["hours"] = orNull(hours);
    // Not optional in the record, hence written directly and not through orNull.
    out["ignition"] = ignition;
    out["blocked"] = orNull(blocked);
    out["batteryLevel"] = orNull(batteryLevel);
    out["charge"] = orNull(charge);
    out["power"] = orNull(power);
    out["battery"] = orNull(battery);
    out["type"] = orNull(type);
    out["status"] = orNull(status);
    out["rssi"] = orNull(rssi);
    out["sat"] = orNull(sat);
    out["event"] = orNull(event);
    out["hdop"] = orNull(hdop);
    out["odometer"] = orNull(odometer);
    out["input"] = orNull(input);
    out["output"] = orNull(output);
    out["adc1"] = orNull(adc1);
    out["adc2"] = orNull(adc2);
    out["adc3"] = orNull(adc3);
    out["result"] = orNull(result);
    return out;
}

namespace {
const QString kNotAvailable = QStringLiteral("N/A");

// Shared by both distance texts. For example, 1500 metres gives 1.5 and reads "1.50 km".
QString kilometres(const std::optional<double>& metres) {
    return metres ? formatFixed(*metres / 1000, 2) + QStringLiteral(" km") : kNotAvailable;
}
}  // namespace

QString PositionAttributes::formattedDistance() const {
    return kilometres(distance);
}

QString PositionAttributes::formattedTotalDistance() const {
    return kilometres(totalDistance);
}

QString PositionAttributes::formattedHours() const {
    // Tests for presence, not for zero: a stored 0 reads "0 h 0 min".
    if (!hours) return kNotAvailable;
    // The server counts engine time in milliseconds.
    const qint64 s = *hours / 1000;
    // The remainder is taken before the division by 60, and leftover seconds are dropped:
    // 3,725,000 ms is 3725 s, which gives 1 h, then 125 / 60 = 2, so "1 h 2 min".
    return QString::number(s / 3600) + QStringLiteral(" h ") + QString::number(s % 3600 / 60) +
           QStringLiteral(" min");
}

QString PositionAttributes::formattedPower() const {
    return power ? formatFixed(*power, 2) + QStringLiteral(" V") : kNotAvailable;
}

// Uses the percentage in batteryLevel, not the voltage in battery, so a position with only a
// voltage reads "N/A".
QString PositionAttributes::formattedBattery() const {
    return batteryLevel ? QString::number(*batteryLevel) + QLatin1Char('%') : kNotAvailable;
}
