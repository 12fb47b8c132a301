#include "core/services/push_notification_service.h"

#include <QDebug>
#include <QPointer>

#include "base/scheduler.h"
#include "core/config/local_notifications.h"
#include "core/container/service_container.h"
#include "records/errors/app_exception.h"

PushNotificationService::PushNotificationService(ServiceContainer& container, Scheduler& scheduler,
                                                 std::unique_ptr<MessagingClient> messaging)
    : container_(container), scheduler_(scheduler), messaging_(std::move(messaging)) {}

PushNotificationService::~PushNotificationService() = default;

QCoro::Task<void> PushNotificationService::init() {
    QPointer<PushNotificationService> self(this);
    const bool started = co_await messaging_->initialise();
    if (!self) co_return;
    if (!started) {
        qInfo().noquote() << "Mensajes push no disponibles:" << messaging_->unavailableReason();
        permissionState_ = PermissionState::notAvailable;
        emit permissionStateChanged();
        co_return;
    }
    available_ = true;
    co_await initialStatusCheck();
    if (!self) co_return;
    onForegroundMessage();
}

QCoro::Task<void> PushNotificationService::initialStatusCheck() {
    QPointer<PushNotificationService> self(this);
    const PermissionState state = co_await messaging_->permissionState();
    if (!self) co_return;
    permissionState_ = state;
    emit permissionStateChanged();
}

void PushNotificationService::onForegroundMessage() {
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
    received_.insert(received_.begin(), std::move(model));
    emit receivedMessagesChanged();
}
