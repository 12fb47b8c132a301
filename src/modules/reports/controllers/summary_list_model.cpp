#include "modules/reports/controllers/summary_list_model.h"

#include "modules/reports/controllers/report_texts.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

QList<QByteArray> SummaryListModel::roleKeys() const {
    return {"deviceName",        "startText",       "endText",          "distanceText",
            "startOdometerText", "endOdometerText", "averageSpeedText", "maxSpeedText",
            "engineHoursText",   "spentFuelText"};
}

QStringList SummaryListModel::labels() const {
    return {QStringLiteral("Dispositivo"),
            QStringLiteral("Inicio"),
            QStringLiteral("Fin"),
            QStringLiteral("Distancia"),
            QStringLiteral("Odómetro inicial"),
            QStringLiteral("Odómetro final"),
            QStringLiteral("Velocidad promedio"),
            QStringLiteral("Velocidad máxima"),
            QStringLiteral("Horas de motor"),
            QStringLiteral("Combustible usado")};
}

QStringList SummaryListModel::texts(int row) const {
    // The row must index an existing record; the cast to an unsigned index would make a negative
    // one very large.
    const SummaryModel& s = records_[std::size_t(row)];
    // The device name goes out as stored, while the other values pass through a formatter.
    return {s.deviceName,
            formatLocalDateTime(s.startTime, kSlashDateTimePattern),
            formatLocalDateTime(s.endTime, kSlashDateTimePattern),
            kilometresText(s.distance, 2),
            kilometresText(s.startOdometer, 2),
            kilometresText(s.endOdometer, 2),
            reportSpeedText(s.averageSpeed),
            reportSpeedText(s.maxSpeed),
            formatEngineHours(s.engineHours),
            litresText(s.spentFuel)};
}
