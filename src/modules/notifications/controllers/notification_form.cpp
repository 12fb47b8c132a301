#include "modules/notifications/controllers/notification_form.h"

#include <qcoro/qcorosignal.h>

#include "core/container/when_alive.h"
#include "core/routing/navigator.h"
#include "core/services/toast_service.h"
#include "modules/notifications/controllers/notifications_controllers.h"
#include "records/utils/notification_utils.h"

NotificationForm::NotificationForm(QObject* parent) : QObject(parent) {}

NotificationForm::~NotificationForm() = default;

void NotificationForm::setController(NotificationsControllers* controller) {
    if (controller_ == controller) return;
    if (controller_) disconnect(controller_, nullptr, this, nullptr);
    controller_ = controller;
    rule_ = controller ? controller->selectedNotification : std::nullopt;
    if (controller) {
        connect(controller, &NotificationsControllers::notificationTypesChanged, this, [this] {
            emit typesChanged();
            start();
            emit changed();
        });
        connect(controller, &NotificationsControllers::channelsChanged, this,
                &NotificationForm::buildChannels);
    }
    emit controllerChanged();
    emit typesChanged();
    start();
    emit changed();
    buildChannels();
    // A new rule is linked to nothing yet; an edited one's devices are read when needed.
    if (!rule_) linked_ = QSet<qint64>();
    if (rule_ && !always_) loadLinkedDevices();
    emit devicesChanged();
}

void NotificationForm::buildChannels() {
    channels_.emplace(controller_ ? controller_->offeredChannels() : std::nullopt,
                      rule_ ? std::optional<QString>(rule_->notificators) : std::nullopt);
    for (auto it = channelTicks_.cbegin(); it != channelTicks_.cend(); ++it)
        channels_->setChecked(it.key(), it.value());
    emit channelsChanged();
}

QList<NotificationChoice> NotificationForm::channels() const {
    return channels_ ? channels_->choices() : QList<NotificationChoice>();
}

void NotificationForm::setChannel(const QString& type, bool on) {
    if (!channels_ || !channels_->setChecked(type, on)) return;
    channelTicks_.insert(type, on);
    emit channelsChanged();
}

QString NotificationForm::notificators() const {
    return channels_ ? channels_->text() : QString();
}

void NotificationForm::loadLinkedDevices() {
    if (linked_ || devicesLoading_ || !rule_ || !controller_) return;
    devicesLoading_ = true;
    emit devicesChanged();
    QCoro::connect(controller_->fetchRuleDevices(rule_->id), this,
                   [this](const std::optional<QSet<qint64>>& linked) {
                       devicesLoading_ = false;
                       if (linked) {
                           linked_ = *linked;
                           chosen_ = *linked;
                       }
                       emit devicesChanged();
                   });
}

QList<NotificationChoice> NotificationForm::devices() const {
    QList<NotificationChoice> out;
    if (!controller_) return out;
    for (const auto& [id, name] : controller_->devices()) {
        if (!deviceFilter_.isEmpty() && !name.contains(deviceFilter_, Qt::CaseInsensitive))
            continue;
        out.append({QString::number(id), name, chosen_.contains(id), false});
    }
    return out;
}

void NotificationForm::setDeviceFilter(const QString& text) {
    if (deviceFilter_ == text) return;
    deviceFilter_ = text;
    emit devicesChanged();
}

void NotificationForm::setDevice(const QString& key, bool on) {
    bool ok = false;
    const qint64 id = key.toLongLong(&ok);
    if (ok) setDevice(id, on);
}

void NotificationForm::setDevice(qint64 id, bool on) {
    if (devicesLoading_ || chosen_.contains(id) == on) return;
    if (on)
        chosen_.insert(id);
    else
        chosen_.remove(id);
    emit devicesChanged();
}

QString NotificationForm::devicesLine() const {
    if (always_) return {};
    if (devicesLoading_) return QStringLiteral("Cargando los dispositivos de la notificación…");
    if (!linked_)
        return QStringLiteral("No se pudieron leer los dispositivos de esta notificación");
    if (chosen_.isEmpty()) return QStringLiteral("Elige al menos un dispositivo");
    return chosen_.size() == 1 ? QStringLiteral("1 dispositivo elegido")
                               : QStringLiteral("%1 dispositivos elegidos").arg(chosen_.size());
}

void NotificationForm::setNavigator(Navigator* navigator) {
    if (navigator_ == navigator) return;
    navigator_ = navigator;
    emit navigatorChanged();
}

void NotificationForm::start() {
    if (!selectedType_.isEmpty()) return;
    if (rule_) {
        selectedType_ = rule_->type;
        selectedAlarm_ = rule_->attributes.alarms.value_or(QString());
        always_ = rule_->always;
        description_ = rule_->description.value_or(QString());
        return;
    }
    const QStringList keys = typeKeys();
    if (!keys.isEmpty()) selectedType_ = keys.first();
}

QString NotificationForm::title() const {
    return isEditing() ? QStringLiteral("Editar Notificación")
                       : QStringLiteral("Nueva Notificación");
}

void NotificationForm::setAlways(bool on) {
    if (always_ == on) return;
    always_ = on;
    emit changed();
    if (!on) loadLinkedDevices();
    emit devicesChanged();
}

void NotificationForm::setDescription(const QString& text) {
    if (description_ == text) return;
    description_ = text;
    emit changed();
}

QStringList NotificationForm::typeKeys() const {
    QStringList keys;
    if (!controller_) return keys;
    for (const auto& type : controller_->notificationTypes()) keys << type.type;
    return keys;
}

QStringList NotificationForm::typeLabels() const {
    QStringList labels;
    for (const QString& key : typeKeys()) labels << getReadableNotificationType(key);
    return labels;
}

QStringList NotificationForm::alarmLabels() const {
    QStringList labels;
    for (const QString& key : alarmTypes()) labels << getReadableAlarmType(key);
    return labels;
}

int NotificationForm::alarmIndex() const {
    return int(alarmTypes().indexOf(selectedAlarm_));
}

void NotificationForm::pickType(int index) {
    const QStringList keys = typeKeys();
    if (index >= 0 && index < keys.size()) pickType(keys[index]);
}

void NotificationForm::pickType(const QString& type) {
    selectedType_ = type;
    if (type != QLatin1String("alarm")) selectedAlarm_.clear();
    emit changed();
}

void NotificationForm::pickAlarm(int index) {
    if (index >= 0 && index < alarmTypes().size()) pickAlarm(alarmTypes()[index]);
}

void NotificationForm::pickAlarm(const QString& alarm) {
    selectedAlarm_ = alarm;
    emit changed();
}

void NotificationForm::save() {
    submit();
}

void NotificationForm::setSaving(bool on) {
    if (saving_ == on) return;
    saving_ = on;
    emit savingChanged();
}

bool NotificationForm::readyToSave() {
    if (always_) return true;
    const auto refuse = [this](const QString& text) {
        if (controller_) controller_->toasts()->showError(text);
        return false;
    };
    if (devicesLoading_)
        return refuse(QStringLiteral("Espera a que carguen los dispositivos de la notificación"));
    if (!linked_)
        return refuse(QStringLiteral("No se pudieron leer los dispositivos de esta notificación"));
    if (chosen_.isEmpty())
        return refuse(QStringLiteral(
            "Elige al menos un dispositivo o activa «Aplicar a todos los dispositivos»"));
    return true;
}

namespace {

// An update's outcome as the rule it saved: the rule as sent, or nothing.
QCoro::Task<std::optional<NotificationModel>> savedAs(QCoro::Task<bool> update,
                                                      NotificationModel rule) {
    const bool updated = co_await std::move(update);
    co_return updated ? std::optional(std::move(rule)) : std::nullopt;
}

}  // namespace

QCoro::Task<bool> NotificationForm::submit() {
    NotificationsControllers* controller = controller_;
    if (!controller || saving_ || !controller->canEdit()) co_return false;
    if (!readyToSave()) co_return false;
    setSaving(true);
    const QString type = selectedType_;
    const QString description = description_.trimmed();
    const std::optional<QString> alarms =
        type == QLatin1String("alarm") ? std::optional<QString>(selectedAlarm_) : std::nullopt;
    const Saving saving{rule_.has_value(), always_, chosen_, linked_.value_or(QSet<qint64>())};
    QCoro::Task<std::optional<NotificationModel>> sending =
        saving.editing ? savedAs(controller->fetchUpdateNotification(alarms, always_, description,
                                                                     *rule_, type, notificators()),
                                 *rule_)
                       : controller->fetchCreateNotification(alarms, always_, description, type,
                                                             notificators());
    auto waiting =
        whenAlive(this, std::move(sending), [this, saving](std::optional<NotificationModel> saved) {
            return afterSave(std::move(saved), saving);
        });
    const std::optional<bool> done = co_await std::move(waiting);
    co_return done.value_or(false);
}

QCoro::Task<bool> NotificationForm::afterSave(std::optional<NotificationModel> saved,
                                              Saving saving) {
    if (!saved) co_return finish(false, std::nullopt, saving.editing);
    // From here the form edits the saved rule: a second try updates it, never makes another.
    rule_ = saved;
    QList<qint64> link, unlink;
    if (!saving.always) {
        for (qint64 id : saving.chosen)
            if (!saving.linked.contains(id)) link << id;
        for (qint64 id : saving.linked)
            if (!saving.chosen.contains(id)) unlink << id;
    }
    if (controller_ && (!link.isEmpty() || !unlink.isEmpty())) {
        auto linking = whenAlive(this, controller_->fetchChangeLinks(saved->id, link, unlink),
                                 [this, saving](const std::optional<QString>& linkFailure) {
                                     // What went through is not known: the next save reads the
                                     // links again.
                                     if (linkFailure)
                                         linked_.reset();
                                     else
                                         linked_ = saving.chosen;
                                     emit controllerChanged();
                                     return finish(true, linkFailure, saving.editing);
                                 });
        const std::optional<bool> done = co_await std::move(linking);
        co_return done.value_or(false);
    }
    emit controllerChanged();
    co_return finish(true, std::nullopt, saving.editing);
}

bool NotificationForm::finish(bool saved, const std::optional<QString>& linkFailure, bool editing) {
    setSaving(false);
    if (!controller_) return saved && !linkFailure;
    auto toasts = controller_->toasts();
    if (saved && !linkFailure) {
        if (navigator_) navigator_->back();
        toasts->showSuccess(editing ? QStringLiteral("Notificación actualizada")
                                    : QStringLiteral("Notificación creada"));
        return true;
    }
    if (linkFailure) {
        toasts->showError(*linkFailure);
        loadLinkedDevices();
    } else {
        toasts->showError(QStringLiteral("No se pudo guardar la notificación"));
    }
    return false;
}
