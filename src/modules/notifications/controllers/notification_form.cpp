#include "modules/notifications/controllers/notification_form.h"

#include <qcoro/qcorosignal.h>

#include "core/routing/navigator.h"
#include "core/services/toast_service.h"
#include "data/utils/notification_utils.h"
#include "modules/notifications/controllers/notifications_controllers.h"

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

// Fills the fields once: a non-empty type means they are already filled, so a later reload of the
// types does not overwrite the user's input. For a new rule without types yet, the type stays
// empty and the next notificationTypesChanged tries again.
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

// An index outside the list, such as -1 for no choice, is ignored.
void NotificationForm::pickType(int index) {
    const QStringList keys = typeKeys();
    if (index >= 0 && index < keys.size()) pickType(keys[index]);
}

void NotificationForm::pickType(const QString& type) {
    selectedType_ = type;
    // An alarm belongs only to the "alarm" type, so switching to another type and back starts
    // without one.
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

// The returned task is dropped; a QCoro task starts at once and runs on without its handle.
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

QCoro::Task<bool> NotificationForm::submit() {
    QPointer<NotificationForm> self(this);
    QPointer<NotificationsControllers> controller = controller_;
    if (!controller || saving_ || !controller->canEdit()) co_return false;
    if (!readyToSave()) co_return false;
    setSaving(true);
    const QString type = selectedType_;
    const QString description = description_.trimmed();
    const std::optional<QString> alarms =
        type == QLatin1String("alarm") ? std::optional<QString>(selectedAlarm_) : std::nullopt;
    const bool editing = rule_.has_value();
    const bool always = always_;
    const QString notificators = this->notificators();
    const QSet<qint64> chosen = chosen_;
    const QSet<qint64> linked = linked_.value_or(QSet<qint64>());
    std::optional<NotificationModel> saved;
    if (editing) {
        if (co_await controller->fetchUpdateNotification(alarms, always, description, *rule_, type,
                                                         notificators))
            saved = rule_;
    } else {
        saved = co_await controller->fetchCreateNotification(alarms, always, description, type,
                                                             notificators);
    }
    // The form was closed meanwhile (its page is gone), or its controller with it.
    if (!self || !controller) co_return saved.has_value();
    std::optional<QString> linkFailure;
    if (saved) {
        // From here the form edits the saved rule: a second try updates it, never makes another.
        rule_ = saved;
        if (!always) {
            QList<qint64> link, unlink;
            for (qint64 id : chosen)
                if (!linked.contains(id)) link << id;
            for (qint64 id : linked)
                if (!chosen.contains(id)) unlink << id;
            if (!link.isEmpty() || !unlink.isEmpty()) {
                linkFailure = co_await controller->fetchChangeLinks(saved->id, link, unlink);
                if (!self || !controller) co_return !linkFailure;
                // What went through is not known: the next save reads the links again.
                if (linkFailure)
                    linked_.reset();
                else
                    linked_ = chosen;
            }
        }
        emit controllerChanged();
    }
    setSaving(false);
    auto toasts = controller->toasts();
    if (saved && !linkFailure) {
        if (navigator_) navigator_->back();
        toasts->showSuccess(editing ? QStringLiteral("Notificación actualizada")
                                    : QStringLiteral("Notificación creada"));
        co_return true;
    }
    if (linkFailure) {
        toasts->showError(*linkFailure);
        loadLinkedDevices();
    } else {
        toasts->showError(QStringLiteral("No se pudo guardar la notificación"));
    }
    co_return false;
}
