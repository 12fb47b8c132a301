#include "core/services/push_notification_service.h"

#include <QDebug>
#include <QPointer>

#include "base/scheduler.h"
#include "core/config/local_notifications.h"
#include "core/container/attempt.h"
#include "core/container/service_container.h"
#include "core/container/when_alive.h"
#include "records/errors/app_exception.h"

PushNotificationService::PushNotificationService(ServiceContainer& container, Scheduler& scheduler,
                                                 std::unique_ptr<MessagingClient> messaging)
    : container_(container), scheduler_(scheduler), messaging_(std::move(messaging)) {}

PushNotificationService::~PushNotificationService() = default;

QCoro::Task<void> PushNotificationService::init() {
    auto waiting =
        whenAlive(this, holding([messaging = messaging_] { return messaging->initialise(); }),
                  [this](bool started) { return afterStart(started); });
    co_await std::move(waiting);
}

QCoro::Task<void> PushNotificationService::afterStart(bool started) {
    if (!started) {
        qInfo().noquote() << "Mensajes push no disponibles:" << messaging_->unavailableReason();
        permissionState_ = PermissionState::notAvailable;
        emit permissionStateChanged();
        co_return;
    }
    available_ = true;
    auto waiting =
        whenAlive(this, holding([messaging = messaging_] { return messaging->permissionState(); }),
                  [this](PermissionState state) {
                      permissionState_ = state;
                      emit permissionStateChanged();
                      onForegroundMessage();
                  });
    co_await std::move(waiting);
}

void PushNotificationService::onForegroundMessage() {
    // The client may outlive this service while one of its waits holds it.
    messaging_->listen([self = QPointer<PushNotificationService>(this)](const auto& message) {
        if (self) self->handleRemoteMessage(message);
    });
}

void PushNotificationService::handleRemoteMessage(const nlohmann::ordered_json& message) {
    // A data-only message is not shown and not kept.
    if (!PushNotificationModel::hasNotification(message)) return;
    PushNotificationModel model;
    try {
        model = PushNotificationModel::fromJson(message, scheduler_.now());
    } catch (const AppException& e) {
        qWarning().noquote() << "Mensaje push ilegible:" << e.message();
        return;
    }
    // A notification server that fails reports it on its own; the message is kept anyway.
    if (container_.isRegistered<LocalNotifications>()) {
        container_.find<LocalNotifications>()->showLocalNotification(kNotificationId, model.title,
                                                                     model.body, model.dataText());
    }
    // The model is moved from only here, after the notification has read its title, body and data.
    // Inserting at the front shifts all earlier messages, the price of keeping the newest first.
    received_.insert(received_.begin(), std::move(model));
    emit receivedMessagesChanged();
}
