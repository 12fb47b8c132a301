#include "modules/reports/controllers/report_texts.h"

#include "data/utils/event_util.h"
#include "data/utils/number_text.h"
#include "data/utils/position_util.h"

QString kilometresText(double metres, int decimals) {
    return formatFixed(metres / 1000.0, decimals) + QStringLiteral(" km");
}

QString reportSpeedText(double knots) {
    return formatFixed(knots * kKmhPerKnot, 1) + QStringLiteral(" km/h");
}

QString litresText(double litres) {
    return formatFixed(litres, 2) + QStringLiteral(" L");
}

QString stopEngineHoursText(qint64 milliseconds) {
    return formatFixed(double(milliseconds) / 3600000.0, 2);
}

QString eventTitle(const EventModel& event) {
    if (event.type != QLatin1String("alarm")) return toReadableEvent(event.type);
    QString detail = QStringLiteral("desconocida");
    // The key is checked first because operator[] on a const JSON object needs it to exist.
    if (event.attributes.is_object() && event.attributes.contains("alarm")) {
        const auto& alarm = event.attributes["alarm"];
        // dump() would put quotes around a string, so strings are taken out directly; a number 5
        // gives "Alarma - 5".
        detail = alarm.is_string() ? QString::fromStdString(alarm.get<std::string>())
                                   : QString::fromStdString(alarm.dump());
    }
    return QStringLiteral("Alarma - ") + detail;
}

// Each result must stay in the #RRGGBB form: EventListModel drops the "#" and puts "#33" in front,
// so #F44336 becomes #33F44336.
QString eventColor(const QString& type) {
    if (type == QLatin1String("alarm")) return QStringLiteral("#F44336");
    if (type == QLatin1String("ignitionOn")) return QStringLiteral("#4CAF50");
    if (type == QLatin1String("ignitionOff")) return QStringLiteral("#FF9800");
    if (type == QLatin1String("deviceOnline")) return QStringLiteral("#2196F3");
    if (type == QLatin1String("deviceOffline")) return QStringLiteral("#9E9E9E");
    return QStringLiteral("#3F51B5");
}

QString eventIcon(const QString& type) {
    if (type == QLatin1String("alarm")) return QStringLiteral("warning");
    if (type == QLatin1String("ignitionOn")) return QStringLiteral("power");
    if (type == QLatin1String("ignitionOff")) return QStringLiteral("power_off");
    if (type == QLatin1String("deviceOnline")) return QStringLiteral("wifi");
    if (type == QLatin1String("deviceOffline")) return QStringLiteral("wifi_off");
    return QStringLiteral("info_outline");
}
