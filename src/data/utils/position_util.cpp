#include "data/utils/position_util.h"

#include <QStringList>

#include "data/models/position_model.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "data/utils/number_text.h"

QString speedText(double knots) {
    return formatShortest(roundToDecimals(knots * 1.852, 2)) + QStringLiteral(" km/h");
}

QString jsonValueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_unsigned()) return QString::number(value.get<quint64>());
    if (value.is_number_integer()) return QString::number(value.get<qint64>());
    if (value.is_number_float()) return formatShortest(value.get<double>());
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
    const auto addInt = [&add](const char16_t* label, const std::optional<qint64>& v,
                               const char* icon) {
        if (v) add(label, QString::number(*v), icon);
    };
    const auto addAny = [&add](const char16_t* label,
                               const std::optional<nlohmann::ordered_json>& v, const char* icon) {
        if (v) add(label, jsonValueText(*v), icon);
    };

    add(u"Id", QString::number(p.id), "info_outline");
    add(u"Hora del Servidor", dateText(p.serverTime), "access_time");
    add(u"Hora del dispositivo", dateText(p.deviceTime), "access_time");
    add(u"Hora ajustada", dateText(p.fixTime), "access_time");
    if (a.result) add(u"Resultado de comando", *a.result, "check_circle_outline");
    add(u"Latitud", formatShortest(p.latitude), "location_on");
    add(u"Longitud", formatShortest(p.longitude), "location_on");
    add(u"Velocidad", speedText(p.speed), "speed");
    add(u"Distancia", a.formattedDistance(), "social_distance");
    add(u"Distancia Total", a.formattedTotalDistance(), "social_distance");
    add(u"Ángulo", formatShortest(p.courseDegrees) + QStringLiteral("°"), "navigation");
    if (p.address) add(u"Dirección", *p.address, "key");
    add(u"Encendido", yesNo(a.ignition), "key");
    if (a.motion) {
        add(u"Movimiento", yesNo(*a.motion), *a.motion ? "motion_photos_on" : "motion_photos_off");
    }
    if (a.battery)
        add(u"Batería", formatFixed(*a.battery, 2) + QStringLiteral(" V"), "battery_full");
    if (a.batteryLevel) add(u"Nivel de batería", a.formattedBattery(), "battery_charging_full");
    if (a.charge) add(u"Cargando", yesNo(*a.charge), "battery_charging_full");
    if (a.power) add(u"Energía", a.formattedPower(), "battery_full");
    if (a.blocked) add(u"Bloqueado", yesNo(*a.blocked), "close");
    addInt(u"Satélites", a.sat, "satellite_alt");
    if (p.geofenceIds) {
        QStringList ids;
        for (qint64 id : *p.geofenceIds) ids << QString::number(id);
        add(u"Geocercas", QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']'),
            "map");
    }
    addInt(u"Estado del motor", a.engineStatus, "engineering");
    if (a.hours) add(u"Horas de motor", a.formattedHours(), "timer");
    addInt(u"Estado", a.status, "accessibility");
    addInt(u"Tipo", a.type, "type_specimen");
    addInt(u"RSSI", a.rssi, "wifi");
    addInt(u"Alarma 1", a.alarm1Status, "alarm");
    addInt(u"Alarma 2", a.alarm2Status, "alarm");
    addInt(u"Alarma 3", a.alarm3Status, "alarm");
    addInt(u"Otro estado", a.otherStatus, "info");
    addInt(u"Evento", a.event, "event");
    if (a.hdop) add(u"HDOP", formatFixed(*a.hdop, 2), "blur_on");
    addInt(u"Odómetro", a.odometer, "speed");
    addInt(u"Entrada", a.input, "input");
    addInt(u"Salida", a.output, "output");
    addAny(u"ADC1", a.adc1, "ad_units");
    addAny(u"ADC2", a.adc2, "ad_units");
    addAny(u"ADC3", a.adc3, "ad_units");
    return rows;
}
