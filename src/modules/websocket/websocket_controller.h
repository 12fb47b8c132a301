#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QMetaObject>
#include <memory>

#include "core/container/controller.h"
#include "core/services/websocket_service.h"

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

    // Reads one message and merges it; an unreadable message changes nothing.
    void handleMessage(const QString& text);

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
    bool isConnected_ = false;
};
