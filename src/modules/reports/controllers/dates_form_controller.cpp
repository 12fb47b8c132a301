#include "modules/reports/controllers/dates_form_controller.h"

#include "base/scheduler.h"
#include "records/utils/date_text.h"
#include "records/utils/dates_utils.h"

namespace {

// Drops seconds and milliseconds, so 19:30:45 is kept as 19:30.
QTime minuteOf(QTime t) {
    return QTime(t.hour(), t.minute());
}

}  // namespace

DatesFormController::DatesFormController(std::shared_ptr<Scheduler> scheduler)
    : scheduler_(std::move(scheduler)) {
    const QDateTime now = scheduler_->now().toLocalTime();
    startDate_ = now;
    startTimeOfDay_ = minuteOf(now.time());
    endDate_ = now;
    endTimeOfDay_ = minuteOf(now.time());
}

void DatesFormController::onInit() {
    // Replaces the constructor's current time with the whole of today.
    _setQuickDates(DateQuickSelect::hoy);
}

void DatesFormController::_setQuickDates(DateQuickSelect choice) {
    const QDateTime now = scheduler_->now().toLocalTime();
    // Yesterday is the calendar day before today: a day around a clock change is not 24 hours.
    const QDate date = choice == DateQuickSelect::ayer ? now.date().addDays(-1) : now.date();
    startDate_ = localDateTime(date, QTime(0, 0));
    startTimeOfDay_ = QTime(0, 0);
    endDate_ = localDateTime(date, QTime(23, 59));
    endTimeOfDay_ = QTime(23, 59);
    // Emitted after all four fields are set, so a listener never sees a half-changed period.
    emit startChanged();
    emit endChanged();
    if (quickSelect_ != choice) {
        quickSelect_ = choice;
        emit quickSelectChanged();
    }
}

void DatesFormController::setStart(QDate date, QTime time) {
    // An unreadable day, or a time such as 24:00, is ignored and the earlier start stays.
    if (!date.isValid() || !time.isValid()) return;
    startDate_ = localDateTime(date, QTime(0, 0));
    startTimeOfDay_ = minuteOf(time);
    emit startChanged();
}

void DatesFormController::setEnd(QDate date, QTime time) {
    if (!date.isValid() || !time.isValid()) return;
    endDate_ = localDateTime(date, QTime(0, 0));
    endTimeOfDay_ = minuteOf(time);
    emit endChanged();
}

// Only the calendar day of the date is used: 5 March 23:59 merged with 07:30 gives 5 March 07:30.
// The time stored inside endDate_ therefore does not affect the result.
QDateTime DatesFormController::_mergeDateAndTime(const QDateTime& date, QTime time) {
    return localDateTime(date.date(), QTime(time.hour(), time.minute()));
}

QString DatesFormController::startText() const {
    return formatDateTime(fullStartDateTime(), kPickerDateTimePattern);
}

QString DatesFormController::endText() const {
    return formatDateTime(fullEndDateTime(), kPickerDateTimePattern);
}

QString DatesFormController::quickSelectText(DateQuickSelect choice) {
    return choice == DateQuickSelect::hoy ? QStringLiteral("DateQuickSelect.hoy")
                                          : QStringLiteral("DateQuickSelect.ayer");
}

QDateTime DatesFormController::now() const {
    return scheduler_->now().toLocalTime();
}
