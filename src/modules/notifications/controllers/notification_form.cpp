/*
 * Holds the editable state of one notification rule, for creating a new one or changing the one
 * selected in the controller. Setting the controller copies that rule and fills the fields; the
 * pick and set methods then change them, and submit() sends them through the controller. Because
 * the types may arrive later, the form listens for them and tries to fill itself again.
 */
#include "modules/notifications/controllers/notification_form.h"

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
    // The rule is copied here, so a later change of the controller's selection does not alter what
    // this form edits.
    rule_ = controller ? controller->selectedNotification : std::nullopt;
    if (controller) {
        connect(controller, &NotificationsControllers::notificationTypesChanged, this, [this] {
            emit typesChanged();
            start();
            emit changed();
        });
    }
    emit controllerChanged();
    emit typesChanged();
    start();
    emit changed();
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

// Returns whether the rule was saved; without a controller, or while another save is running, it
// returns false and sends nothing.
QCoro::Task<bool> NotificationForm::submit() {
    // The page or the controller may be destroyed during the wait, so both are held by guarded
    // pointers and tested again afterwards.
    QPointer<NotificationForm> self(this);
    QPointer<NotificationsControllers> controller = controller_;
    if (!controller || saving_) co_return false;
    // Set before the first wait, so a second press finds saving_ true and stops above.
    setSaving(true);
    const QString type = selectedType_;
    const QString description = description_.trimmed();
    // Other types send no alarm value at all; "alarm" sends the selected key, which is empty if
    // none was picked.
    const std::optional<QString> alarms =
        type == QLatin1String("alarm") ? std::optional<QString>(selectedAlarm_) : std::nullopt;
    const bool editing = rule_.has_value();
    bool saved = false;
    if (editing) {
        saved = co_await controller->fetchUpdateNotification(alarms, always_, description, *rule_,
                                                             type);
    } else {
        saved = co_await controller->fetchCreateNotification(alarms, always_, description, type);
    }
    // The form was closed meanwhile (its page is gone), or its controller with it.
    if (!self) co_return saved;
    setSaving(false);
    if (!controller) co_return saved;
    // Taken before back(), which may close this page: the toast calls then need neither the form
    // nor the controller.
    auto toasts = controller->toasts();
    // On failure the page stays open with its fields intact and saving off, so the user can try
    // again.
    if (saved) {
        if (navigator_) navigator_->back();
        toasts->showSuccess(editing ? QStringLiteral("Notificación actualizada")
                                    : QStringLiteral("Notificación creada"));
    } else {
        toasts->showError(QStringLiteral("No se pudo guardar la notificación"));
    }
    co_return saved;
}
