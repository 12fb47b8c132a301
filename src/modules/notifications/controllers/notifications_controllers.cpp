#include "modules/notifications/controllers/notifications_controllers.h"

#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/services/session_user.h"
#include "core/services/toast_service.h"
#include "data/errors/app_exception.h"
#include "data/utils/notification_utils.h"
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
    setLoading(true);
    // The container is used as the request starts only: a session user it does not know fails
    // the load.
    auto waiting = whenOpen(
        attempt([repository = repository_, &container = container_] {
            return repository->getNotifications(container.find<SessionUser>()->userId());
        }),
        [this](Attempt<std::vector<NotificationModel>> rules) {
            try {
                notifications_ = rules.take();
                emit notificationsChanged();
            } catch (const AppException&) {
                toasts()->showError(QStringLiteral("No se pudieron obtener las notificaciones"));
            }
            setLoading(false);
        });
    co_await std::move(waiting);
}

QCoro::Task<void> NotificationsControllers::fetchNotificationsTypes() {
    auto waiting =
        whenOpen(attempt([repository = repository_] { return repository->getNotificationTypes(); }),
                 [this](Attempt<std::vector<NotificationTypesModel>> types) {
                     try {
                         types_ = types.take();
                         emit notificationTypesChanged();
                     } catch (const AppException&) {
                         toasts()->showError(
                             QStringLiteral("No se pudieron obtener los tipos de notificación"));
                     }
                 });
    co_await std::move(waiting);
}

QCoro::Task<bool> NotificationsControllers::fetchCreateNotification(std::optional<QString> alarms,
                                                                    bool always,
                                                                    QString description,
                                                                    QString type) {
    auto waiting =
        whenOpen(attempt([repository = repository_, alarms, always, description, type] {
                     return repository->createNotification(alarms, always, description, type);
                 }),
                 [this](Attempt<NotificationModel> rule) {
                     try {
                         notifications_.push_back(rule.take());
                         emit notificationsChanged();
                         return true;
                     } catch (const AppException&) {
                         toasts()->showError(QStringLiteral("No se pudo crear la notificación"));
                         return false;
                     }
                 });
    const std::optional<bool> created = co_await std::move(waiting);
    co_return created.value_or(false);
}

QCoro::Task<bool> NotificationsControllers::fetchUpdateNotification(std::optional<QString> alarms,
                                                                    bool always,
                                                                    QString description,
                                                                    NotificationModel rule,
                                                                    QString type) {
    auto waiting = whenOpen(
        attempt(
            [repository = repository_, alarms, always, description, rule = std::move(rule), type] {
                return repository->updateNotification(alarms, always, description, rule, type);
            }),
        [this](Attempt<NotificationModel> reply) {
            try {
                const NotificationModel updated = reply.take();
                for (auto& rule : notifications_) {
                    if (rule.id == updated.id) {
                        rule = updated;
                        emit notificationsChanged();
                        break;
                    }
                }
                return true;
            } catch (const AppException&) {
                toasts()->showError(QStringLiteral("No se pudo actualizar la notificación"));
                return false;
            }
        });
    const std::optional<bool> updated = co_await std::move(waiting);
    co_return updated.value_or(false);
}

void NotificationsControllers::loadAll() {
    // Side by side, neither waited for; each one's end reaches the controller only while it is
    // open.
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
