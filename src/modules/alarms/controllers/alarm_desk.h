#pragma once

#include <QtQml/qqmlregistration.h>
#include <QSet>
#include <chrono>
#include <memory>
#include <vector>

#include "base/scheduler_timer.h"
#include "core/container/controller.h"
#include "data/models/event_model.h"
#include "modules/alarms/controllers/alarm_history_model.h"
#include "modules/alarms/controllers/alarm_settings.h"
#include "modules/alarms/controllers/unanswered_alarms_model.h"

class DevicesController;
struct PositionModel;
class Scheduler;
class ServiceContainer;
class SoundPlayer;

// The session's critical alarms: a live "alarm" event of a kind the settings call critical
// joins the unanswered list and rings (the sound theme's "alarm-clock-elapsed", again every
// 10 s) until every such alarm is answered. Answering one stops the sound when it was the
// last, and selects its device (the camera flies to it). "Silenciar" mutes the sound, not the
// list. An alarm answered is remembered for the session, so the same event coming again (a
// reconnected channel repeats the latest events) does not ring again. Nothing goes to the
// server.
class AlarmDesk : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(UnansweredAlarmsModel* alarms READ alarms CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(AlarmSettings* settings READ settings CONSTANT)
    Q_PROPERTY(bool ringing READ isRinging NOTIFY ringingChanged)
    Q_PROPERTY(AlarmHistoryModel* history READ history CONSTANT)
public:
    static constexpr std::chrono::seconds kRingInterval{10};
    // How often the rows' ages ("hace 2 minutos") are read again while alarms wait.
    static constexpr std::chrono::seconds kAgeInterval{30};
    // Where an alarm was answered from, as the history says it.
    static QString stripPlace() { return QStringLiteral("la franja de alarmas"); }
    static QString queuePlace() { return QStringLiteral("la cola de alarmas"); }
    static constexpr char kSoundEvent[] = "alarm-clock-elapsed";

    explicit AlarmDesk(ServiceContainer& container);
    ~AlarmDesk() override;

    // The live events of one message, in order.
    void receive(const std::vector<EventModel>& events);
    // Whether the event is a critical alarm: type "alarm" and a kind (its "alarm" attribute,
    // one kind or several separated by commas) that the settings call critical.
    bool isCritical(const EventModel& event) const;

    // "Atender" in the strip: the alarm of this row is answered, and its device is shown and
    // selected (the camera flies to it), whatever filter hid it.
    Q_INVOKABLE void answer(int row);
    // The same from the fleet pane's queue of alarms.
    Q_INVOKABLE void answerFromQueue(int row);
    // A click on a row: its device is shown and selected, the alarm stays unanswered.
    Q_INVOKABLE void showAlarm(int row);
    // Where the device was: the address of its position, or its coordinates.
    static QString placeText(const PositionModel* position);

    UnansweredAlarmsModel* alarms() { return &alarms_; }
    int count() const { return alarms_.count(); }
    AlarmSettings* settings() const { return settings_.get(); }
    AlarmHistoryModel* history() { return &history_; }
    bool isRinging() const { return ringTimer_ != nullptr; }
    bool wasAnswered(qint64 eventId) const { return answered_.contains(eventId); }

signals:
    void countChanged();
    void ringingChanged();

protected:
    void onInit() override;
    void onClose() override;

private:
    // Rings when there is something to ring for and the sound is not muted; stops otherwise.
    void updateRinging(bool ringNow);
    void ring();
    void answerAt(int row, const QString& place);
    void leadTo(qint64 deviceId);

    ServiceContainer& container_;
    std::shared_ptr<DevicesController> devices_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<SoundPlayer> sound_;
    std::shared_ptr<AlarmSettings> settings_;
    UnansweredAlarmsModel alarms_;
    AlarmHistoryModel history_;
    QSet<qint64> answered_;
    std::unique_ptr<SchedulerTimer> ringTimer_;
    std::unique_ptr<SchedulerTimer> ageTimer_;
};
