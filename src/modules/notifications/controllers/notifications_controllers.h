#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "core/services/account_rights.h"
#include "modules/notifications/controllers/notification_card.h"
#include "records/models/notification_model.h"
#include "records/models/notification_types_model.h"

class NotificationsRepository;
class ServiceContainer;
class SessionWatch;
class ToastService;

// The signed-in user's notification rules and the types the server offers, for the screens
// "/notifications" (the list) and "/notification" (the form). Lives with "/notifications";
// each visit starts empty and loading.
class NotificationsControllers : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(int count READ count NOTIFY notificationsChanged)
    // One card per rule, in list order.
    Q_PROPERTY(QList<NotificationCard> cards READ cards NOTIFY notificationsChanged)
    // Creating and editing rules; the reason when the account may not.
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY rightsChanged)
    Q_PROPERTY(QString editReason READ editReason NOTIFY rightsChanged)
public:
    explicit NotificationsControllers(ServiceContainer& container);
    ~NotificationsControllers() override;

    // Replaces the rules with the server's; on failure a toast, the old list kept. Loading
    // ends in every case but one: refused because the session was lost, the load runs again
    // once it is resumed, without a toast (the same for the types and the channels).
    QCoro::Task<void> fetchNotifications();
    // Replaces the types; on failure a toast, the old types kept.
    QCoro::Task<void> fetchNotificationsTypes();
    // The channels the server has enabled; on failure a toast, and they stay unknown.
    QCoro::Task<void> fetchNotificators();
    // The rule the server created (appended to the list); nothing after a toast.
    QCoro::Task<std::optional<NotificationModel>> fetchCreateNotification(
        std::optional<QString> alarms, bool always, QString description, QString type,
        QString notificators);
    // True once the server updated the rule (it replaces the entry with its id); false after a
    // toast.
    // `rule` is the rule as read: what the form does not edit is sent back unchanged.
    QCoro::Task<bool> fetchUpdateNotification(std::optional<QString> alarms, bool always,
                                              QString description, NotificationModel rule,
                                              QString type, QString notificators);
    // The devices linked to a rule, asked device by device (the server lists the rules of a
    // device); nothing, after a toast, when they could not all be read.
    QCoro::Task<std::optional<QSet<qint64>>> fetchRuleDevices(qint64 ruleId);
    // Links the rule to `link` and unlinks it from `unlink`; nothing when every change went
    // through, else the toast to show.
    QCoro::Task<std::optional<QString>> fetchChangeLinks(qint64 ruleId, QList<qint64> link,
                                                         QList<qint64> unlink);

    // Starts the three loads side by side (the list screen, each time it is built): rules,
    // types and channels.
    Q_INVOKABLE void loadAll();
    // A card was tapped: the form edits that rule.
    Q_INVOKABLE void selectNotification(int index);
    // The add action: the form creates a new rule.
    Q_INVOKABLE void clearSelectedNotification() { selectedNotification.reset(); }

    const std::vector<NotificationModel>& notifications() const { return notifications_; }
    const std::vector<NotificationTypesModel>& notificationTypes() const { return types_; }
    // The server's channels, in its order; nothing until read, or when they could not be.
    const std::optional<QStringList>& offeredChannels() const { return channels_; }
    // The session's devices for the form's boxes, in the store's order: id and name.
    std::vector<std::pair<qint64, QString>> devices() const;
    bool isLoading() const { return isLoading_; }
    int count() const { return int(notifications_.size()); }
    QList<NotificationCard> cards() const;
    std::shared_ptr<ToastService> toasts() const;

    // The rule the form edits; none: the form creates one.
    std::optional<NotificationModel> selectedNotification;

    QString editReason() const { return rights_ ? rights_->editReason() : QString(); }
    bool canEdit() const { return editReason().isEmpty(); }

signals:
    void rightsChanged();
    void isLoadingChanged();
    void notificationsChanged();
    void notificationTypesChanged();
    void channelsChanged();

private:
    std::shared_ptr<AccountRights> rights_;
    std::shared_ptr<SessionWatch> sessionWatch_;
    void setLoading(bool on);
    // A load that just failed runs `again` once the lost session is resumed (true), only
    // while this controller is open; false when the session is not lost.
    bool retryWhenResumed(std::function<void()> again);

    ServiceContainer& container_;
    std::shared_ptr<NotificationsRepository> repository_;
    std::vector<NotificationModel> notifications_;
    std::vector<NotificationTypesModel> types_;
    std::optional<QStringList> channels_;
    bool isLoading_ = true;
};
