#include "modules/alarms/controllers/alarm_desk.h"

#include <QDebug>

#include "base/scheduler.h"
#include "core/container/service_container.h"
#include "core/services/sound_player.h"
#include "modules/devices/controllers/devices_controller.h"

namespace {
// The kinds an alarm event names: its "alarm" attribute, one kind or several joined by commas.
QStringList alarmKinds(const EventModel& event) {
    const auto it = event.attributes.find("alarm");
    if (it == event.attributes.end() || !it->is_string()) return {};
    QStringList kinds;
    const QString text = QString::fromStdString(it->get<std::string>());
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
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
}

AlarmDesk::~AlarmDesk() = default;

void AlarmDesk::onInit() {
    connect(devices_.get(), &DevicesController::eventsArrived, this,
            [this](const std::vector<EventModel>& events) { receive(events); });
    connect(settings_.get(), &AlarmSettings::mutedChanged, this,
            [this] { updateRinging(!settings_->muted()); });
}

void AlarmDesk::onClose() {
    disconnect(devices_.get(), nullptr, this, nullptr);
    disconnect(settings_.get(), nullptr, this, nullptr);
    if (ringTimer_ && sound_) sound_->stop();
    ringTimer_.reset();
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
        if (!isCritical(event) || answered_.contains(event.id) || alarms_.contains(event.id))
            continue;
        const DeviceModel* device = devices_->getDeviceById(event.deviceId);
        QStringList texts;
        for (const QString& kind : alarmKinds(event)) texts.append(AlarmSettings::kindLabel(kind));
        alarms_.add({.eventId = event.id,
                     .deviceId = event.deviceId,
                     .deviceName = device ? device->name
                                          : QStringLiteral("Dispositivo %1").arg(event.deviceId),
                     .alarmText = texts.join(QStringLiteral(", ")),
                     .time = event.eventTime});
        added = true;
    }
    // A new alarm rings at once, and the 10 s start again from it.
    if (added) updateRinging(true);
}

void AlarmDesk::answer(int row) {
    if (isClosed() || row < 0 || row >= alarms_.count()) return;
    const UnansweredAlarmsModel::Alarm alarm = alarms_.at(row);
    answered_.insert(alarm.eventId);
    alarms_.removeAt(row);
    updateRinging(false);
    devices_->selectDeviceById(alarm.deviceId);
}

void AlarmDesk::updateRinging(bool ringNow) {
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
    const bool played =
        sound_->play(QString::fromLatin1(kSoundEvent),
                     QStringLiteral("Alarma sin atender: %1").arg(newest.deviceName));
    if (played == !soundFailing_) return;
    soundFailing_ = !played;
    emit soundFailingChanged();
}
