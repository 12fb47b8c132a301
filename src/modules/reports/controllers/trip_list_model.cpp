#include "modules/reports/controllers/trip_list_model.h"

#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "modules/reports/controllers/report_texts.h"

QList<QByteArray> TripListModel::roleKeys() const {
    return {"startText",        "endText",      "distanceText",      "durationText",
            "averageSpeedText", "maxSpeedText", "startOdometerText", "endOdometerText"};
}

QStringList TripListModel::labels() const {
    return {QStringLiteral("Inicio"),           QStringLiteral("Final"),
            QStringLiteral("Distancia"),        QStringLiteral("Duración"),
            QStringLiteral("Vel. Promedio"),    QStringLiteral("Vel. Máxima"),
            QStringLiteral("Odómetro Inicial"), QStringLiteral("Odómetro Final")};
}

QStringList TripListModel::texts(int row) const {
    // The row must index an existing record, as a negative one would become a huge index in the
    // cast.
    const TripModel& t = records_[std::size_t(row)];
    return {formatLocalDateTime(t.startTime, kDateTimeMinutesPattern),
            formatLocalDateTime(t.endTime, kDateTimeMinutesPattern),
            kilometresText(t.distance, 2),
            formatTripDuration(t.duration),
            reportSpeedText(t.averageSpeed),
            reportSpeedText(t.maxSpeed),
            kilometresText(t.startOdometer, 2),
            kilometresText(t.endOdometer, 2)};
}
