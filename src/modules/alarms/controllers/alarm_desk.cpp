#include "modules/alarms/controllers/alarm_desk.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/services/sound_player.h"
#include "modules/devices/controllers/devices_controller.h"

namespace {
// The kinds an alarm event names: its "alarm" attribute, one kind or several joined by commas.
QStringList alarmKinds(const EventModel& event) {
    // A missing or non-text attribute yields no kinds, so such an event is not critical.
    const auto it = event.attributes.find("alarm");
    if (it == event.attributes.end() || !it->is_string()) return {};
    QStringList kinds;
    const QString text = QString::fromStdString(it->get<std::string>());
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        // SkipEmptyParts does not drop blank pieces, hence the check after trimming: "sos, ,fall"
        // gives "sos" and "fall".
        const QString kind = piece.trimmed();
        if (!kind.isEmpty()) kinds.append(kind);
    }
    return kinds;
}
}  // namespace

AlarmDesk::AlarmDesk(ServiceContainer& container)
    : container_(container),
      devices_(container.find<DevicesController>()),
      scheduler_(container.find<Scheduler>()) {
    if (container.isRegistered<SoundPlayer>()) sound_ = container.find<SoundPlayer>();
    settings_ = container.isRegistered<AlarmSettings>() ? container.find<AlarmSettings>()
                                                        : std::make_shared<AlarmSettings>();
    connect(&alarms_, &UnansweredAlarmsModel::countChanged, this, &AlarmDesk::countChanged);
    alarms_.setClock([s = scheduler_] { return s->now(); });
}

AlarmDesk::~AlarmDesk() = default;

void AlarmDesk::onInit() {
    connect(devices_.get(), &DevicesController::eventsArrived, this,
            [this](const std::vector<EventModel>& events) { receive(events); });
    // Unmuting rings at once if alarms are waiting; muting stops the sound.
    connect(settings_.get(), &AlarmSettings::mutedChanged, this,
            [this] { updateRinging(!settings_->muted()); });
}

void AlarmDesk::onClose() {
    disconnect(devices_.get(), nullptr, this, nullptr);
    disconnect(settings_.get(), nullptr, this, nullptr);
    if (ringTimer_ && sound_) sound_->stop();
    ringTimer_.reset();
    ageTimer_.reset();
}

QString AlarmDesk::placeText(const PositionModel* position) {
    if (!position) return QStringLiteral("Sin posición");
    if (position->address && !position->address->trimmed().isEmpty())
        return position->address->trimmed();
    return QStringLiteral("%1, %2").arg(QString::number(position->latitude, 'f', 5),
                                        QString::number(position->longitude, 'f', 5));
}

bool AlarmDesk::isCritical(const EventModel& event) const {
    if (event.type != QLatin1String("alarm")) return false;
    const QStringList kinds = alarmKinds(event);
    return std::any_of(kinds.begin(), kinds.end(),
                       [this](const QString& kind) { return settings_->isCriticalKind(kind); });
}

void AlarmDesk::receive(const std::vector<EventModel>& events) {
    if (isClosed()) return;
    bool added = false;
    for (const EventModel& event : events) {
        if (event.type != QLatin1String("alarm")) continue;
        const bool critical = isCritical(event);
        const bool known = history_.contains(event.id);
        if (known && (!critical || answered_.contains(event.id) || alarms_.contains(event.id)))
            continue;
        const DeviceModel* device = devices_->getDeviceById(event.deviceId);
        QStringList texts;
        for (const QString& kind : alarmKinds(event)) texts.append(AlarmSettings::kindLabel(kind));
        if (texts.isEmpty()) texts.append(QStringLiteral("Alarma"));
        const QString name =
            device ? device->name : QStringLiteral("Dispositivo %1").arg(event.deviceId);
        // The position the live update brought with the alarm, stored just before its events.
        const QString place = placeText(devices_->getPosition(event.deviceId));
        if (!known) {
            history_.add({.eventId = event.id,
                          .deviceId = event.deviceId,
                          .deviceName = name,
                          .alarmText = texts.join(QStringLiteral(", ")),
                          .placeText = place,
                          .cameAt = scheduler_->now(),
                          .critical = critical,
                          .answeredAt = std::nullopt,
                          .answeredFrom = {}});
        }
        if (!critical || answered_.contains(event.id) || alarms_.contains(event.id)) continue;
        alarms_.add({.eventId = event.id,
                     .deviceId = event.deviceId,
                     .deviceName = name,
                     .alarmText = texts.join(QStringLiteral(", ")),
                     .time = event.eventTime,
                     .placeText = place});
        added = true;
    }
    if (!added) return;
    // A new alarm rings at once, and the 10 s start again from it.
    updateRinging(true);
    if (!ageTimer_)
        ageTimer_ = scheduler_->periodic(kAgeInterval, [this] { alarms_.refreshAges(); });
}

void AlarmDesk::answer(int row) {
    answerAt(row, stripPlace());
}

void AlarmDesk::answerFromQueue(int row) {
    answerAt(row, queuePlace());
}

void AlarmDesk::answerAt(int row, const QString& place) {
    if (isClosed() || row < 0 || row >= alarms_.count()) return;
    const UnansweredAlarmsModel::Alarm alarm = alarms_.at(row);
    answered_.insert(alarm.eventId);
    alarms_.removeAt(row);
    history_.answered(alarm.eventId, scheduler_->now(), place);
    if (alarms_.count() == 0) ageTimer_.reset();
    updateRinging(false);
    leadTo(alarm.deviceId);
}

void AlarmDesk::showAlarm(int row) {
    if (isClosed() || row < 0 || row >= alarms_.count()) return;
    leadTo(alarms_.at(row).deviceId);
}

void AlarmDesk::leadTo(qint64 deviceId) {
    // A filter that hides the device goes first, so the dispatcher sees where the camera flies.
    devices_->revealDevice(deviceId);
    devices_->selectDeviceById(deviceId);
}

// Brings the timer in line with the list and the mute setting. With ringNow a running timer is
// replaced, so an alarm arriving 7 s after a ring sounds then and next at 17 s; without it a
// running rhythm is left alone.
void AlarmDesk::updateRinging(bool ringNow) {
    // Read before the timer changes, so that ringingChanged is emitted only when the state flips.
    const bool wasRinging = isRinging();
    if (alarms_.count() == 0 || settings_->muted()) {
        if (!wasRinging) return;
        ringTimer_.reset();
        if (sound_) sound_->stop();
        emit ringingChanged();
        return;
    }
    if (wasRinging && !ringNow) return;
    ringTimer_ = scheduler_->periodic(kRingInterval, [this] { ring(); });
    ring();
    if (!wasRinging) emit ringingChanged();
}

void AlarmDesk::ring() {
    if (!sound_ || alarms_.count() == 0) return;
    const auto& newest = alarms_.at(0);
    sound_->play(QString::fromLatin1(kSoundEvent),
                 QStringLiteral("Alarma sin atender: %1").arg(newest.deviceName));
}
