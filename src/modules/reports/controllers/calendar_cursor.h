#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QString>

// The date picker's state: the highlighted day within [minimumDate, maximumDate] and the month
// on show, with keyboard moves. Month and weekday names are Spanish.
class CalendarCursor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDate selectedDate READ selectedDate WRITE select NOTIFY changed)
    Q_PROPERTY(QDate minimumDate MEMBER minimum_ NOTIFY changed)
    Q_PROPERTY(QDate maximumDate MEMBER maximum_ NOTIFY changed)
    Q_PROPERTY(int month READ month NOTIFY changed)  // 0 to 11, as MonthGrid counts
    Q_PROPERTY(int year READ year NOTIFY changed)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)        // "marzo de 2024"
    Q_PROPERTY(QString selectedTitle READ selectedTitle NOTIFY changed)  // "vie, 1 mar"
    Q_PROPERTY(QString selectedIso READ selectedIso NOTIFY changed)      // "2024-03-01"
public:
    using QObject::QObject;

    QDate selectedDate() const { return selected_; }
    // Clamped into the range; shows that date's month.
    Q_INVOKABLE void select(QDate date);
    // The date-time's local calendar day.
    Q_INVOKABLE void selectDay(const QDateTime& dateTime) { select(dateTime.toLocalTime().date()); }
    Q_INVOKABLE void moveDays(int days) { select(selected_.addDays(days)); }
    Q_INVOKABLE void moveMonths(int months);
    // Whether MonthGrid's cell date is within the range.
    Q_INVOKABLE bool selectable(QDate date) const;
    Q_INVOKABLE bool isSelected(QDate date) const { return date == selected_; }

    // The short Spanish name of a weekday (1 Monday ... 7 Sunday; 0 is Sunday too).
    Q_INVOKABLE QString dayName(int dayOfWeek) const;

    int month() const { return shown_.month() - 1; }
    int year() const { return shown_.year(); }
    QString monthTitle() const;
    QString selectedTitle() const;
    QString selectedIso() const { return selected_.toString(Qt::ISODate); }

signals:
    void changed();

private:
    QDate selected_ = QDate(2000, 1, 1);
    QDate shown_ = QDate(2000, 1, 1);
    QDate minimum_ = QDate(2000, 1, 1);
    QDate maximum_ = QDate(2100, 1, 1);
};
