#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>

// A push messaging client, as the push service uses it: start it, ask the permission state
// the platform reports, and listen to the messages that arrive while the application runs in
// the foreground. A message is the client's message map (see PushNotificationModel).
class MessagingClient {
public:
    enum class PermissionState { notDetermined, authorized, denied, provisional, notAvailable };
    using MessageHandler = std::function<void(const nlohmann::ordered_json& message)>;

    virtual ~MessagingClient() = default;

    // Starts the client. False when this platform offers no push messaging; `why` then says
    // what is missing (one line for the console).
    virtual QCoro::Task<bool> initialise() = 0;
    virtual QString unavailableReason() const = 0;
    // The permission state of the platform's notification settings.
    virtual QCoro::Task<PermissionState> permissionState() = 0;
    // Every foreground message goes to `handler`, one at a time on the event loop. A second
    // call replaces the handler.
    virtual void listen(MessageHandler handler) = 0;
};
