#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <memory>

#include "core/container/controller.h"

class Scheduler;

// The period of the report form: a start and an end date and time of day (local), and the
// quick choice last applied. Starts at today 00:00 to 23:59 with "Hoy". A date or time set
// by hand keeps the chip as it was.
class DatesFormController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(QDateTime startDate READ startDate NOTIFY startChanged)
    Q_PROPERTY(QTime startTimeOfDay READ startTimeOfDay NOTIFY startChanged)
    Q_PROPERTY(QDateTime endDate READ endDate NOTIFY endChanged)
    Q_PROPERTY(QTime endTimeOfDay READ endTimeOfDay NOTIFY endChanged)
    Q_PROPERTY(DateQuickSelect quickSelect READ quickSelect NOTIFY quickSelectChanged)
    // The choice's name, "hoy" or "ayer", for the chips.
    Q_PROPERTY(QString quickSelectName READ quickSelectName NOTIFY quickSelectChanged)
    Q_PROPERTY(QDateTime fullStartDateTime READ fullStartDateTime NOTIFY startChanged)
    Q_PROPERTY(QDateTime fullEndDateTime READ fullEndDateTime NOTIFY endChanged)
    // The fields' texts, "05-03-2024 07:30 PM".
    Q_PROPERTY(QString startText READ startText NOTIFY startChanged)
    Q_PROPERTY(QString endText READ endText NOTIFY endChanged)
public:
    enum class DateQuickSelect { hoy, ayer };
    Q_ENUM(DateQuickSelect)

    explicit DatesFormController(std::shared_ptr<Scheduler> scheduler);

    QDateTime startDate() const { return startDate_; }
    QTime startTimeOfDay() const { return startTimeOfDay_; }
    QDateTime endDate() const { return endDate_; }
    QTime endTimeOfDay() const { return endTimeOfDay_; }
    DateQuickSelect quickSelect() const { return quickSelect_; }
    QDateTime fullStartDateTime() const { return _mergeDateAndTime(startDate_, startTimeOfDay_); }
    QDateTime fullEndDateTime() const { return _mergeDateAndTime(endDate_, endTimeOfDay_); }
    QString startText() const;
    QString quickSelectName() const {
        return quickSelect_ == DateQuickSelect::hoy ? QStringLiteral("hoy")
                                                    : QStringLiteral("ayer");
    }
    // "hoy" or "ayer": _setQuickDates of that choice.
    Q_INVOKABLE void applyQuickChoice(const QString& name) {
        _setQuickDates(name == QLatin1String("ayer") ? DateQuickSelect::ayer
                                                     : DateQuickSelect::hoy);
    }
    // Now, on the application's clock (the pickers start at today and at the current time).
    Q_INVOKABLE QDateTime now() const;
    QString endText() const;

    Q_INVOKABLE void _setQuickDates(DateQuickSelect choice);
    // The fields' choices (a date and a time of day); the chip stays.
    Q_INVOKABLE void setStart(QDate date, QTime time);
    Q_INVOKABLE void setEnd(QDate date, QTime time);

    // The pickers' choice: a day as "2024-03-03" and a time of day.
    Q_INVOKABLE void pickStart(const QString& isoDay, int hour, int minute) {
        setStart(QDate::fromString(isoDay, Qt::ISODate), QTime(hour, minute));
    }
    Q_INVOKABLE void pickEnd(const QString& isoDay, int hour, int minute) {
        setEnd(QDate::fromString(isoDay, Qt::ISODate), QTime(hour, minute));
    }

    static QDateTime _mergeDateAndTime(const QDateTime& date, QTime time);
    // "DateQuickSelect.hoy"
    static QString quickSelectText(DateQuickSelect choice);

signals:
    void startChanged();
    void endChanged();
    void quickSelectChanged();

protected:
    void onInit() override;

private:
    std::shared_ptr<Scheduler> scheduler_;
    QDateTime startDate_;
    QTime startTimeOfDay_;
    QDateTime endDate_;
    QTime endTimeOfDay_;
    DateQuickSelect quickSelect_ = DateQuickSelect::hoy;
};
