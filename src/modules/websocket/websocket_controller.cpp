#include "modules/websocket/websocket_controller.h"

#include <QDebug>

#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/secure_store.h"
#include "core/services/session_watch.h"
#include "modules/devices/controllers/devices_controller.h"
#include "records/errors/app_exception.h"
#include "records/utils/websocket_utils.h"

WebSocketController::WebSocketController(ServiceContainer& container)
    : container_(container),
      service_(std::make_unique<WebSocketService>(*container.find<Scheduler>())),
      // The channel feeds the session's store: the first one it finds, never a later
      // session's (a sign-out puts the next store in the container before this one closes).
      messages_(std::make_unique<LiveMessageQueue>(
          [&container, store = std::weak_ptr<DevicesController>(), looked = false]() mutable {
              if (!looked && container.isRegistered<DevicesController>()) {
                  store = container.find<DevicesController>();
                  looked = true;
              }
              return store.lock();
          })) {
    // A refused opening is the session's to judge (it shows the dialog of a lost session).
    connect(service_.get(), &WebSocketService::refused, this, [this](const QString& cookie) {
        if (container_.isRegistered<SessionWatch>())
            container_.find<SessionWatch>()->refused(QStringLiteral("/api/socket"),
                                                     cookie.toUtf8());
    });
}

WebSocketController::~WebSocketController() = default;

void WebSocketController::onInit() {
    _initSocket();
}

void WebSocketController::onClose() {
    QObject::disconnect(subscription_);
    messages_.reset();
    monitor_.reset();
    service_->dispose();
}

void WebSocketController::setConnected(bool on) {
    // The monitor reports at each tick, so unchanged states are dropped here to signal real
    // changes only.
    if (isConnected_ == on) return;
    isConnected_ = on;
    emit isConnectedChanged();
}

namespace {

// The coroutine owns its store pointer and uses nothing of the controller, so it can finish after
// the controller closed. A failed read is logged and then treated like a missing cookie.
QCoro::Task<std::optional<QString>> readCookie(std::shared_ptr<SecureStore> store) {
    try {
        co_return co_await store->read(QStringLiteral("Cookie"));
    } catch (const AppException& e) {
        qWarning().noquote() << e.toString();
        co_return std::nullopt;
    }
}

}  // namespace

void WebSocketController::_initSocket() {
    QCoro::connect(readCookie(container_.find<SecureStore>()), scope(),
                   [this](const std::optional<QString>& cookie) {
                       if (!cookie) return;
                       // Listening starts before the opening: the server's first message may
                       // come with it.
                       _resubscribeToStream();
                       const QString base = container_.find<AppConfig>()->value(
                           QStringLiteral("API_URL"), QString());
                       // The service is this controller's: its attempt ends with it.
                       service_->connect(toWebSocketUrl(base), cookie);
                   });
}

void WebSocketController::reconnect() {
    if (isClosed()) return;
    service_->disconnect();
    _initSocket();
}

void WebSocketController::_monitorConnection() {
    // The state is polled, so isConnected_ can lag behind the service by up to one interval.
    monitor_ = container_.find<Scheduler>()->periodic(
        kMonitorInterval, [this] { setConnected(service_->isConnected()); });
}

void WebSocketController::_resubscribeToStream() {
    _monitorConnection();
    // The old connection is dropped first; otherwise a second call would have each message handled
    // twice.
    QObject::disconnect(subscription_);
    subscription_ = connect(service_.get(), &WebSocketService::message, this,
                            &WebSocketController::handleMessage);
}

void WebSocketController::handleMessage(const QString& text) {
    if (messages_) messages_->push(text.toUtf8());
}
