#pragma once

#include "core/services/messaging_client.h"

// The messaging client of the Linux desktop: no push messaging service reaches a desktop
// session, so it never starts and never delivers a message.
class DesktopMessagingClient : public MessagingClient {
public:
    QCoro::Task<bool> initialise() override;
    QString unavailableReason() const override;
    QCoro::Task<PermissionState> permissionState() override;
    void listen(MessageHandler handler) override;
};
