#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <memory>

#include "core/container/controller.h"
#include "core/services/websocket_service.h"
#include "modules/websocket/live_message_queue.h"

class ServiceContainer;

// Connects the live channel when the home route opens and hands every message, read whole
// into a SocketModel, to the device store: devices, then positions, then events. Exposes the
// connection state for the home screen's indicator.
class WebSocketController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    static constexpr std::chrono::seconds kMonitorInterval{2};

    explicit WebSocketController(ServiceContainer& container);
    ~WebSocketController() override;

    bool isConnected() const { return isConnected_; }
    WebSocketService& service() { return *service_; }

    // Reads one message and merges it, in order after those before it (a large one is read
    // aside and merged over a few turns: LiveMessageQueue); an unreadable message changes
    // nothing.
    void handleMessage(const QString& text);
    // No message waits to be read or merged.
    bool messagesIdle() const { return !messages_ || messages_->idle(); }
    // Opens the channel again with the stored cookie (after a new sign-in of the session).
    void reconnect();

signals:
    void isConnectedChanged();

protected:
    void onInit() override;
    void onClose() override;

private:
    void _initSocket();
    void _resubscribeToStream();
    void _monitorConnection();
    void setConnected(bool on);

    ServiceContainer& container_;
    std::unique_ptr<WebSocketService> service_;
    QMetaObject::Connection subscription_;
    std::unique_ptr<SchedulerTimer> monitor_;
    std::unique_ptr<LiveMessageQueue> messages_;  // gone with onClose: nothing merges after it
    bool isConnected_ = false;
};
