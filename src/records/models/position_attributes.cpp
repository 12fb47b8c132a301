#include "records/models/position_attributes.h"

#include <cmath>

#include "records/utils/json_readers.h"
#include "records/utils/json_writers.h"
#include "records/utils/number_text.h"
#include "records/utils/position_util.h"

using namespace json_read;

namespace {

// Reads one attribute with `take`; a present value it does not take is kept as received.
template <class T, class Take>
void readValue(const Json& json, const char* key, std::optional<T>& out, Json& asReceived,
               Take take) {
    const Json* value = find(json, key);
    if (value == nullptr || value->is_null()) return;
    if (auto taken = take(*value)) {
        out = std::move(*taken);
    } else {
        asReceived[key] = *value;
    }
}

}  // namespace

PositionAttributes PositionAttributes::fromJson(const Json& json) {
    requireObject(json);
    PositionAttributes a;
    Json& kept = a.asReceived;
    const auto number = [&](const char* key, std::optional<double>& out) {
        readValue(json, key, out, kept, attributeNumber);
    };
    const auto flag = [&](const char* key, std::optional<bool>& out) {
        readValue(json, key, out, kept, attributeBoolean);
    };
    number("alarm1Status", a.alarm1Status);
    number("otherStatus", a.otherStatus);
    number("alarm2Status", a.alarm2Status);
    number("alarm3Status", a.alarm3Status);
    number("engineStatus", a.engineStatus);
    number("distance", a.distance);
    number("totalDistance", a.totalDistance);
    flag("motion", a.motion);
    number("hours", a.hours);
    std::optional<bool> ignition;
    flag("ignition", ignition);
    a.ignition = ignition.value_or(false);
    a.ignitionReported = ignition.has_value();
    flag("blocked", a.blocked);
    number("batteryLevel", a.batteryLevel);
    flag("charge", a.charge);
    number("power", a.power);
    number("battery", a.battery);
    number("type", a.type);
    number("status", a.status);
    number("rssi", a.rssi);
    number("sat", a.sat);
    number("event", a.event);
    number("hdop", a.hdop);
    number("odometer", a.odometer);
    number("input", a.input);
    number("output", a.output);
    a.adc1 = optionalAny(json, "adc1");
    a.adc2 = optionalAny(json, "adc2");
    a.adc3 = optionalAny(json, "adc3");
    readValue(json, "result", a.result, kept, attributeText);
    if (kept.size() > 1) {
        // In the order the tracker wrote them.
        Json ordered = Json::object();
        for (const auto& [key, value] : json.items())
            if (kept.contains(key)) ordered[key] = kept[key];
        kept = std::move(ordered);
    }
    return a;
}

Json PositionAttributes::toJson() const {
    using json_write::orNull;
    Json out = Json::object();
    const auto put = [&](const char* key, Json value) {
        const auto kept = asReceived.find(key);
        out[key] = kept != asReceived.end() ? *kept : std::move(value);
    };
    put("alarm1Status", orNull(alarm1Status));
    put("otherStatus", orNull(otherStatus));
    put("alarm2Status", orNull(alarm2Status));
    put("alarm3Status", orNull(alarm3Status));
    put("engineStatus", orNull(engineStatus));
    put("distance", orNull(distance));
    put("totalDistance", orNull(totalDistance));
    put("motion", orNull(motion));
    put("hours", orNull(hours));
    put("ignition", ignition);
    put("blocked", orNull(blocked));
    put("batteryLevel", orNull(batteryLevel));
    put("charge", orNull(charge));
    put("power", orNull(power));
    put("battery", orNull(battery));
    put("type", orNull(type));
    put("status", orNull(status));
    put("rssi", orNull(rssi));
    put("sat", orNull(sat));
    put("event", orNull(event));
    put("hdop", orNull(hdop));
    put("odometer", orNull(odometer));
    put("input", orNull(input));
    put("output", orNull(output));
    put("adc1", orNull(adc1));
    put("adc2", orNull(adc2));
    put("adc3", orNull(adc3));
    put("result", orNull(result));
    return out;
}

std::optional<QString> PositionAttributes::receivedText(const char* key) const {
    const auto kept = asReceived.find(key);
    if (kept == asReceived.end()) return std::nullopt;
    return jsonValueText(*kept);
}

namespace {
const QString kNotAvailable = QStringLiteral("N/A");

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
    // Beyond about 30,000 years a count of milliseconds is no engine time.
    if (!hours || !(std::abs(*hours) < 1e15)) return kNotAvailable;
    // The server counts engine time in milliseconds.
    const auto s = static_cast<qint64>(*hours / 1000);
    return QString::number(s / 3600) + QStringLiteral(" h ") + QString::number(s % 3600 / 60) +
           QStringLiteral(" min");
}

QString PositionAttributes::formattedPower() const {
    return power ? formatFixed(*power, 2) + QStringLiteral(" V") : kNotAvailable;
}

QString PositionAttributes::formattedBattery() const {
    return batteryLevel ? wholeNumberText(std::round(*batteryLevel)) + QLatin1Char('%')
                        : kNotAvailable;
}
