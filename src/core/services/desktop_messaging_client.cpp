/*
 * Answers each messaging request at once with a fixed "not available" result, and drops the
 * handler given to listen without storing it.
 */
#include "core/services/desktop_messaging_client.h"

QCoro::Task<bool> DesktopMessagingClient::initialise() {
    co_return false;
}

QString DesktopMessagingClient::unavailableReason() const {
    return QStringLiteral("el escritorio no ofrece un servicio de mensajes push");
}

QCoro::Task<MessagingClient::PermissionState> DesktopMessagingClient::permissionState() {
    co_return PermissionState::notAvailable;
}

void DesktopMessagingClient::listen(MessageHandler /*handler*/) {}
