#include "modules/reports/controllers/stop_list_model.h"

#include "modules/reports/controllers/report_texts.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

QList<QByteArray> StopListModel::roleKeys() const {
    return {"title",
            "startText",
            "endText",
            "durationText",
            "engineHoursText",
            "maxSpeedText",
            "averageSpeedText",
            "spentFuelText",
            "startOdometerText",
            "endOdometerText"};
}

QStringList StopListModel::labels() const {
    return {QStringLiteral("Parada"),        QStringLiteral("Inicio"),
            QStringLiteral("Fin"),           QStringLiteral("Duración"),
            QStringLiteral("Horas motor"),   QStringLiteral("Vel. máxima"),
            QStringLiteral("Vel. promedio"), QStringLiteral("Comb. usado"),
            QStringLiteral("Odómetro ini."), QStringLiteral("Odómetro fin.")};
}

QStringList StopListModel::texts(int row) const {
    // The row must index an existing record: the cast would turn -1 into a huge index.
    const StopModel& s = records_[std::size_t(row)];
    // The number comes from the row, not from the record, so row 2 reads "Parada 3" whichever stop
    // stands there.
    return {QStringLiteral("Parada %1").arg(row + 1),
            formatLocalDateTime(s.startTime, kDateTimeMinutesPattern),
            formatLocalDateTime(s.endTime, kDateTimeMinutesPattern),
            formatDuration(s.duration),
            stopEngineHoursText(s.engineHours),
            reportSpeedText(s.maxSpeed),
            reportSpeedText(s.averageSpeed),
            litresText(s.spentFuel),
            kilometresText(s.startOdometer, 1),
            kilometresText(s.endOdometer, 1)};
}
