#include "modules/notifications/controllers/notifications_controllers.h"

#include <algorithm>
#include "core/container/attempt.h"
#include "core/container/service_container.h"

#include "core/services/server_refusal.h"
#include "core/services/session_user.h"
#include "core/services/session_watch.h"
#include "core/services/toast_service.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/notifications/repositories/notifications_repository.h"
#include "records/errors/app_exception.h"
#include "records/utils/notification_utils.h"
#include "repositories/permision_repository.h"

NotificationsControllers::NotificationsControllers(ServiceContainer& container)
    : container_(container), repository_(container.find<NotificationsRepository>()) {
    rights_ = AccountRights::in(container);
    if (rights_)
        connect(rights_.get(), &AccountRights::changed, this,
                &NotificationsControllers::rightsChanged);
    if (container.isRegistered<SessionWatch>()) sessionWatch_ = container.find<SessionWatch>();
}

bool NotificationsControllers::retryWhenResumed(std::function<void()> again) {
    return sessionWatch_ && sessionWatch_->retryWhenResumed(scope(), std::move(again));
}

NotificationsControllers::~NotificationsControllers() = default;

std::shared_ptr<ToastService> NotificationsControllers::toasts() const {
    return container_.find<ToastService>();
}

void NotificationsControllers::setLoading(bool on) {
    // isLoading_ starts as true, so the setLoading(true) of the first load stops here and emits
    // nothing; a later reload does emit.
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
                // Refused with the session: the list stays loading under the dialog.
                if (retryWhenResumed(
                        [this] { QCoro::connect(fetchNotifications(), scope(), [] {}); }))
                    return;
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
                         if (retryWhenResumed([this] {
                                 QCoro::connect(fetchNotificationsTypes(), scope(), [] {});
                             }))
                             return;
                         toasts()->showError(
                             QStringLiteral("No se pudieron obtener los tipos de notificación"));
                     }
                 });
    co_await std::move(waiting);
}

QCoro::Task<void> NotificationsControllers::fetchNotificators() {
    auto waiting =
        whenOpen(attempt([repository = repository_] { return repository->getNotificators(); }),
                 [this](Attempt<QStringList> channels) {
                     try {
                         channels_ = channels.take();
                         emit channelsChanged();
                     } catch (const AppException&) {
                         if (retryWhenResumed(
                                 [this] { QCoro::connect(fetchNotificators(), scope(), [] {}); }))
                             return;
                         toasts()->showError(
                             QStringLiteral("No se pudieron obtener los canales de notificación"));
                     }
                 });
    co_await std::move(waiting);
}

QCoro::Task<std::optional<NotificationModel>> NotificationsControllers::fetchCreateNotification(
    std::optional<QString> alarms, bool always, QString description, QString type,
    QString notificators) {
    auto waiting = whenOpen(
        attempt([repository = repository_, alarms, always, description, type, notificators] {
            return repository->createNotification(alarms, always, description, type, notificators);
        }),
        [this](Attempt<NotificationModel> rule) -> std::optional<NotificationModel> {
            try {
                notifications_.push_back(rule.take());
                emit notificationsChanged();
                return notifications_.back();
            } catch (const AppException& e) {
                toasts()->showError(
                    ServerRefusal::describe(QStringLiteral("No se pudo crear la notificación"), e));
                return std::nullopt;
            }
        });
    const std::optional<std::optional<NotificationModel>> created = co_await std::move(waiting);
    co_return created.value_or(std::nullopt);
}

QCoro::Task<bool> NotificationsControllers::fetchUpdateNotification(
    std::optional<QString> alarms, bool always, QString description, NotificationModel rule,
    QString type, QString notificators) {
    auto waiting =
        whenOpen(attempt([repository = repository_, alarms, always, description,
                          rule = std::move(rule), type, notificators] {
                     return repository->updateNotification(alarms, always, description, rule, type,
                                                           notificators);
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
                     } catch (const AppException& e) {
                         toasts()->showError(ServerRefusal::describe(
                             QStringLiteral("No se pudo actualizar la notificación"), e));
                         return false;
                     }
                 });
    const std::optional<bool> updated = co_await std::move(waiting);
    co_return updated.value_or(false);
}

namespace {

// Asks for the rules of every device at once (the HTTP client sends a few at a time) and keeps
// the devices that list the rule; nothing when any answer failed.
QCoro::Task<std::optional<QSet<qint64>>> devicesOfRule(
    std::shared_ptr<NotificationsRepository> repository, qint64 ruleId,
    std::vector<qint64> deviceIds) {
    std::vector<QCoro::Task<std::vector<qint64>>> asked;
    asked.reserve(deviceIds.size());
    for (qint64 id : deviceIds) asked.push_back(repository->getRulesOfDevice(id));
    QSet<qint64> linked;
    bool failed = false;
    for (std::size_t i = 0; i < asked.size(); ++i) {
        try {
            const std::vector<qint64> rules = co_await std::move(asked[i]);
            if (std::find(rules.begin(), rules.end(), ruleId) != rules.end())
                linked.insert(deviceIds[i]);
        } catch (const std::exception&) {
            failed = true;
        }
    }
    if (failed) co_return std::nullopt;
    co_return linked;
}

// Every change at once; the first refusal's text, or "" for another failure, or nothing.
QCoro::Task<std::optional<QString>> changeRuleLinks(std::shared_ptr<PermisionRepository> links,
                                                    qint64 ruleId, QList<qint64> link,
                                                    QList<qint64> unlink) {
    std::vector<QCoro::Task<bool>> sent;
    for (qint64 id : link) sent.push_back(links->linkNotification(id, ruleId));
    for (qint64 id : unlink) sent.push_back(links->unlinkNotification(id, ruleId));
    std::optional<QString> failure;
    for (auto& task : sent) {
        try {
            co_await std::move(task);
        } catch (const std::exception& e) {
            if (!failure) failure = ServerRefusal::describe(QString(), e);
        }
    }
    co_return failure;
}

}  // namespace

QCoro::Task<std::optional<QSet<qint64>>> NotificationsControllers::fetchRuleDevices(qint64 ruleId) {
    std::vector<qint64> ids;
    for (const auto& [id, name] : devices()) ids.push_back(id);
    auto waiting = whenOpen(
        devicesOfRule(repository_, ruleId, std::move(ids)),
        [this](std::optional<QSet<qint64>> linked) {
            if (!linked)
                toasts()->showError(
                    QStringLiteral("No se pudieron obtener los dispositivos de la notificación"));
            return linked;
        });
    const std::optional<std::optional<QSet<qint64>>> linked = co_await std::move(waiting);
    co_return linked.value_or(std::nullopt);
}

QCoro::Task<std::optional<QString>> NotificationsControllers::fetchChangeLinks(
    qint64 ruleId, QList<qint64> link, QList<qint64> unlink) {
    const std::optional<QString> failed = co_await changeRuleLinks(
        container_.find<PermisionRepository>(), ruleId, std::move(link), std::move(unlink));
    if (!failed) co_return std::nullopt;
    co_return QStringLiteral("No se pudieron ligar los dispositivos a la notificación") + *failed;
}

std::vector<std::pair<qint64, QString>> NotificationsControllers::devices() const {
    std::vector<std::pair<qint64, QString>> out;
    if (!container_.isRegistered<DevicesController>()) return out;
    for (const auto& device : container_.find<DevicesController>()->devices())
        out.emplace_back(device.id, device.name);
    return out;
}

void NotificationsControllers::loadAll() {
    // Side by side, neither waited for; each one's end reaches the controller only while it is
    // open.
    fetchNotificationsTypes();
    fetchNotificators();
    fetchNotifications();
}

// An index outside the list leaves the earlier selection in place: with 3 rules, 0 to 2 are taken
// and 3 is ignored. The rule is copied, so a later reload of the list does not alter what the form
// edits.
void NotificationsControllers::selectNotification(int index) {
    if (index < 0 || index >= count()) return;
    selectedNotification = notifications_[std::size_t(index)];
}

QList<NotificationCard> NotificationsControllers::cards() const {
    QList<NotificationCard> out;
    out.reserve(count());
    // Cards keep the order of notifications_, since selectNotification uses a card's index
    // directly in that list. The placeholder stands in for an absent description only; an empty
    // one is shown empty.
    for (const auto& rule : notifications_)
        out.append({getReadableNotificationType(rule.type),
                    rule.description.value_or(QStringLiteral("Sin descripción"))});
    return out;
}
