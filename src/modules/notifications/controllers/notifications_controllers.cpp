#include "modules/notifications/controllers/notifications_controllers.h"

#include "core/container/service_container.h"
#include "core/errors/app_exception.h"
#include "core/services/session_user.h"
#include "core/services/toast_service.h"
#include "core/utils/notification_utils.h"
#include "modules/notifications/repositories/notifications_repository.h"

NotificationsControllers::NotificationsControllers(ServiceContainer& container)
    : container_(container), repository_(container.find<NotificationsRepository>()) {}

NotificationsControllers::~NotificationsControllers() = default;

std::shared_ptr<ToastService> NotificationsControllers::toasts() const {
    return container_.find<ToastService>();
}

void NotificationsControllers::setLoading(bool on) {
    if (isLoading_ == on) return;
    isLoading_ = on;
    emit isLoadingChanged();
}

QCoro::Task<void> NotificationsControllers::fetchNotifications() {
    auto alive = guard();
    setLoading(true);
    try {
        const qint64 userId = container_.find<SessionUser>()->userId();
        auto rules = co_await repository_->getNotifications(userId);
        if (!alive) co_return;
        notifications_ = std::move(rules);
        emit notificationsChanged();
    } catch (const AppException&) {
        if (!alive) co_return;
        toasts()->showError(QStringLiteral("No se pudieron obtener las notificaciones"));
    }
    setLoading(false);
}

QCoro::Task<void> NotificationsControllers::fetchNotificationsTypes() {
    auto alive = guard();
    try {
        auto types = co_await repository_->getNotificationTypes();
        if (!alive) co_return;
        types_ = std::move(types);
        emit notificationTypesChanged();
    } catch (const AppException&) {
        if (!alive) co_return;
        toasts()->showError(QStringLiteral("No se pudieron obtener los tipos de notificacion"));
    }
}

QCoro::Task<bool> NotificationsControllers::fetchCreateNotification(std::optional<QString> alarms,
                                                                    bool always,
                                                                    QString description,
                                                                    QString type) {
    auto alive = guard();
    try {
        auto created = co_await repository_->createNotification(alarms, always, description, type);
        if (!alive) co_return false;
        notifications_.push_back(std::move(created));
        emit notificationsChanged();
        co_return true;
    } catch (const AppException&) {
        if (!alive) co_return false;
        toasts()->showError(QStringLiteral("No se pudo crear la notificaicion"));
        co_return false;
    }
}

QCoro::Task<bool> NotificationsControllers::fetchUpdateNotification(std::optional<QString> alarms,
                                                                    bool always,
                                                                    QString description,
                                                                    NotificationModel rule,
                                                                    QString type) {
    auto alive = guard();
    try {
        auto updated = co_await repository_->updateNotification(alarms, always, description,
                                                                std::move(rule), type);
        if (!alive) co_return false;
        for (auto& rule : notifications_) {
            if (rule.id == updated.id) {
                rule = updated;
                emit notificationsChanged();
                break;
            }
        }
        co_return true;
    } catch (const AppException&) {
        if (!alive) co_return false;
        toasts()->showError(QStringLiteral("No se pudo actualizar la notificaicion"));
        co_return false;
    }
}

void NotificationsControllers::loadAll() {
    // Side by side, neither waited for; each one's end is guarded by the controller.
    fetchNotificationsTypes();
    fetchNotifications();
}

void NotificationsControllers::selectNotification(int index) {
    if (index < 0 || index >= count()) return;
    selectedNotification = notifications_[std::size_t(index)];
}

QList<NotificationCard> NotificationsControllers::cards() const {
    QList<NotificationCard> out;
    out.reserve(count());
    for (const auto& rule : notifications_)
        out.append({getReadableNotificationType(rule.type),
                    rule.description.value_or(QStringLiteral("Sin descripción"))});
    return out;
}
