#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/container/controller.h"
#include "data/models/notification_model.h"
#include "data/models/notification_types_model.h"
#include "modules/notifications/controllers/notification_card.h"

class NotificationsRepository;
class ServiceContainer;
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
public:
    explicit NotificationsControllers(ServiceContainer& container);
    ~NotificationsControllers() override;

    // Replaces the rules with the server's; on failure a toast, the old list kept. Loading
    // ends in every case.
    QCoro::Task<void> fetchNotifications();
    // Replaces the types; on failure a toast, the old types kept.
    QCoro::Task<void> fetchNotificationsTypes();
    // True once the server created the rule (appended to the list); false after a toast.
    QCoro::Task<bool> fetchCreateNotification(std::optional<QString> alarms, bool always,
                                              QString description, QString type);
    // True once the server updated the rule (it replaces the entry with its id); false after a
    // toast.
    // `rule` is the rule as read: what the form does not edit is sent back unchanged.
    QCoro::Task<bool> fetchUpdateNotification(std::optional<QString> alarms, bool always,
                                              QString description, NotificationModel rule,
                                              QString type);

    // Starts both loads side by side (the list screen, each time it is built).
    Q_INVOKABLE void loadAll();
    // A card was tapped: the form edits that rule.
    Q_INVOKABLE void selectNotification(int index);
    // The add action: the form creates a new rule.
    Q_INVOKABLE void clearSelectedNotification() { selectedNotification.reset(); }

    const std::vector<NotificationModel>& notifications() const { return notifications_; }
    const std::vector<NotificationTypesModel>& notificationTypes() const { return types_; }
    bool isLoading() const { return isLoading_; }
    int count() const { return int(notifications_.size()); }
    QList<NotificationCard> cards() const;
    std::shared_ptr<ToastService> toasts() const;

    // The rule the form edits; none: the form creates one.
    std::optional<NotificationModel> selectedNotification;

signals:
    void isLoadingChanged();
    void notificationsChanged();
    void notificationTypesChanged();

private:
    void setLoading(bool on);

    ServiceContainer& container_;
    std::shared_ptr<NotificationsRepository> repository_;
    std::vector<NotificationModel> notifications_;
    std::vector<NotificationTypesModel> types_;
    bool isLoading_ = true;
};
