#include "modules/reports/controllers/event_list_model.h"

#include "modules/reports/controllers/report_texts.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

QList<QByteArray> EventListModel::roleKeys() const {
    return {"title", "timeText", "type", "eventColor", "eventIcon", "eventTint"};
}

QStringList EventListModel::labels() const {
    // The colour and the icon are for the cards only.
    return {QStringLiteral("Evento"), QStringLiteral("Fecha"), QStringLiteral("Tipo")};
}

QStringList EventListModel::texts(int row) const {
    const EventModel& e = records_[std::size_t(row)];
    return {eventTitle(e), formatLocalDateTime(e.eventTime, kDateTimeSecondsPattern), e.type,
            eventColor(e.type), eventIcon(e.type),
            // The colour at 20 % opacity, as #AARRGGBB.
            QStringLiteral("#33") + eventColor(e.type).mid(1)};
}
