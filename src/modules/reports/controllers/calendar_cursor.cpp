/*
 * Keeps the highlighted day and the month on show in step: moves by day or month go through
 * select, which clamps to the range and emits one signal for both. The titles are built from fixed
 * Spanish name lists.
 */
#include "modules/reports/controllers/calendar_cursor.h"

#include <QStringList>

namespace {

const QStringList kMonths = {
    QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
    QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
    QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
    QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
const QStringList kDays = {QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
                           QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb"),
                           QStringLiteral("dom")};

}  // namespace

void CalendarCursor::select(QDate date) {
    if (!date.isValid()) return;
    // Clamping needs minimum_ to be no later than maximum_. A move past a limit that is already
    // selected then ends at the next line without a signal.
    date = std::clamp(date, minimum_, maximum_);
    if (date == selected_ && date.month() == shown_.month() && date.year() == shown_.year()) return;
    selected_ = date;
    shown_ = QDate(date.year(), date.month(), 1);
    emit changed();
}

void CalendarCursor::moveMonths(int months) {
    // addMonths shortens the day where needed: 31 January 2024 plus one month is 29 February.
    const QDate target = selected_.addMonths(months);
    select(target);
}

bool CalendarCursor::selectable(QDate date) const {
    return date.isValid() && date >= minimum_ && date <= maximum_;
}

QString CalendarCursor::monthTitle() const {
    return QStringLiteral("%1 de %2").arg(kMonths[shown_.month() - 1]).arg(shown_.year());
}

QString CalendarCursor::selectedTitle() const {
    return QStringLiteral("%1, %2 %3")
        .arg(kDays[selected_.dayOfWeek() - 1])
        .arg(selected_.day())
        .arg(kMonths[selected_.month() - 1].left(3));
}

QString CalendarCursor::dayName(int dayOfWeek) const {
    // Maps Sunday counted as 0 to Qt's 7, so both give "dom".
    if (dayOfWeek == 0) dayOfWeek = 7;
    if (dayOfWeek < 1 || dayOfWeek > 7) return {};
    return kDays[dayOfWeek - 1];
}
