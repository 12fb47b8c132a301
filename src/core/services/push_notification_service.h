#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <memory>
#include <vector>

#include "core/services/messaging_client.h"
#include "records/models/push_notification_model.h"

class Scheduler;
class ServiceContainer;

// Push messages received while the application runs, each shown as a desktop notification
// (id 1 for every message) and kept in memory, newest first. Lives for the whole process.
//
// The messaging client is the one it is given; on the desktop it reports that push messaging
// is not available: init() then logs one line, sets the permission state to notAvailable and
// the service stays idle. Nothing else of the application depends on it.
class PushNotificationService : public QObject {
    Q_OBJECT
public:
    using PermissionState = MessagingClient::PermissionState;
    static constexpr qint64 kNotificationId = 1;

    PushNotificationService(ServiceContainer& container, Scheduler& scheduler,
                            std::unique_ptr<MessagingClient> messaging);
    ~PushNotificationService() override;

    // Starts the client, reads its permission state and listens to foreground messages.
    QCoro::Task<void> init();

    bool isAvailable() const { return available_; }
    PermissionState permissionState() const { return permissionState_; }
    // Every message shown so far, newest first.
    const std::vector<PushNotificationModel>& receivedMessages() const { return received_; }

signals:
    void permissionStateChanged();
    void receivedMessagesChanged();

private:
    // Runs once the client has started, on a live service; the permission's wait is the next
    // stage.
    QCoro::Task<void> afterStart(bool started);
    void onForegroundMessage();
    void handleRemoteMessage(const nlohmann::ordered_json& message);

    ServiceContainer& container_;
    Scheduler& scheduler_;
    // Shared with the waits on it, so that a wait never outlives the client it runs on.
    std::shared_ptr<MessagingClient> messaging_;
    bool available_ = false;
    PermissionState permissionState_ = PermissionState::notDetermined;
    std::vector<PushNotificationModel> received_;
};
