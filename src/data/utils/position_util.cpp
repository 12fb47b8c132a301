#include "data/utils/position_util.h"

#include <QStringList>

#include "data/models/position_model.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "data/utils/number_text.h"

QString speedText(double knots) {
    return formatShortest(roundToDecimals(knots * kKmhPerKnot, 2)) + QStringLiteral(" km/h");
}

QString jsonValueText(const nlohmann::ordered_json& value) {
    // Strings are taken out directly because dump would put quotes and escapes around them.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // is_number_integer is also true for unsigned values, so this test must come first or numbers
    // above the signed 64-bit maximum would be misread.
    if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number_float()) return formatShortest(value.get<double>());
    // Arrays and objects end here, and so does JSON null, which reads "null".
    return QString::fromStdString(value.dump());
}

namespace {
QString yesNo(bool value) {
    return value ? QStringLiteral("Sí") : QStringLiteral("No");
}

QString dateText(const QDateTime& dt) {
    return formatLocalDateTime(dt, kDateTimeSecondsPattern);
}

}  // namespace

QList<PositionInfo> getPositionInfo(const PositionModel& p) {
    const PositionAttributes& a = p.attributes;
    QList<PositionInfo> rows;
    rows.reserve(38);
    const auto add = [&rows](const char16_t* label, QString value, const char* icon) {
        rows.append({QString::fromUtf16(label), std::move(value), QString::fromLatin1(icon)});
    };
    // A row of a reading: its formatted value, or the value as the tracker sent it when it came
    // in another kind, or no row.
    const auto addReading = [&add, &a](const char16_t* label, const char* key, bool present,
                                       const auto& format, const char* icon) {
        if (present) {
            add(label, format(), icon);
        } else if (auto received = a.receivedText(key)) {
            add(label, *received, icon);
        }
    };
    const auto addNumber = [&addReading](const char16_t* label, const char* key,
                                         const std::optional<double>& v, const char* icon) {
        addReading(
            label, key, v.has_value(), [&v] { return wholeNumberText(*v); }, icon);
    };
    const auto addFlag = [&addReading](const char16_t* label, const char* key,
                                       const std::optional<bool>& v, const char* icon) {
        addReading(
            label, key, v.has_value(), [&v] { return yesNo(*v); }, icon);
    };
    const auto addAny = [&add](const char16_t* label,
                               const std::optional<nlohmann::ordered_json>& v, const char* icon) {
        if (v) add(label, jsonValueText(*v), icon);
    };
    // The rows shown always: a value kept as received stands for the formatted one.
    const auto always = [&a](const char* key, QString formatted) {
        return a.receivedText(key).value_or(std::move(formatted));
    };

    add(u"Id", QString::number(p.id), "info_outline");
    add(u"Hora del Servidor", dateText(p.serverTime), "access_time");
    add(u"Hora del dispositivo", dateText(p.deviceTime), "access_time");
    add(u"Hora ajustada", dateText(p.fixTime), "access_time");
    addReading(
        u"Resultado de comando", "result", a.result.has_value(), [&a] { return *a.result; },
        "check_circle_outline");
    add(u"Latitud", formatShortest(p.latitude), "location_on");
    add(u"Longitud", formatShortest(p.longitude), "location_on");
    add(u"Velocidad", speedText(p.speed), "speed");
    add(u"Distancia", always("distance", a.formattedDistance()), "social_distance");
    add(u"Distancia Total", always("totalDistance", a.formattedTotalDistance()), "social_distance");
    add(u"Ángulo", formatShortest(p.courseDegrees) + QStringLiteral("°"), "navigation");
    if (p.address) add(u"Dirección", *p.address, "key");
    add(u"Encendido", always("ignition", yesNo(a.ignition)), "key");
    if (a.motion) {
        add(u"Movimiento", yesNo(*a.motion), *a.motion ? "motion_photos_on" : "motion_photos_off");
    } else if (auto received = a.receivedText("motion")) {
        add(u"Movimiento", *received, "motion_photos_off");
    }
    addReading(
        u"Batería", "battery", a.battery.has_value(),
        [&a] { return formatFixed(*a.battery, 2) + QStringLiteral(" V"); }, "battery_full");
    addReading(
        u"Nivel de batería", "batteryLevel", a.batteryLevel.has_value(),
        [&a] { return a.formattedBattery(); }, "battery_charging_full");
    addFlag(u"Cargando", "charge", a.charge, "battery_charging_full");
    addReading(
        u"Energía", "power", a.power.has_value(), [&a] { return a.formattedPower(); },
        "battery_full");
    addFlag(u"Bloqueado", "blocked", a.blocked, "close");
    addNumber(u"Satélites", "sat", a.sat, "satellite_alt");
    if (p.geofenceIds) {
        QStringList ids;
        for (qint64 id : *p.geofenceIds) ids << QString::number(id);
        add(u"Geocercas", QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']'),
            "map");
    }
    addNumber(u"Estado del motor", "engineStatus", a.engineStatus, "engineering");
    addReading(
        u"Horas de motor", "hours", a.hours.has_value(), [&a] { return a.formattedHours(); },
        "timer");
    addNumber(u"Estado", "status", a.status, "accessibility");
    addNumber(u"Tipo", "type", a.type, "type_specimen");
    addNumber(u"RSSI", "rssi", a.rssi, "wifi");
    addNumber(u"Alarma 1", "alarm1Status", a.alarm1Status, "alarm");
    addNumber(u"Alarma 2", "alarm2Status", a.alarm2Status, "alarm");
    addNumber(u"Alarma 3", "alarm3Status", a.alarm3Status, "alarm");
    addNumber(u"Otro estado", "otherStatus", a.otherStatus, "info");
    addNumber(u"Evento", "event", a.event, "event");
    addReading(
        u"HDOP", "hdop", a.hdop.has_value(), [&a] { return formatFixed(*a.hdop, 2); }, "blur_on");
    addNumber(u"Odómetro", "odometer", a.odometer, "speed");
    addNumber(u"Entrada", "input", a.input, "input");
    addNumber(u"Salida", "output", a.output, "output");
    addAny(u"ADC1", a.adc1, "ad_units");
    addAny(u"ADC2", a.adc2, "ad_units");
    addAny(u"ADC3", a.adc3, "ad_units");
    return rows;
}
