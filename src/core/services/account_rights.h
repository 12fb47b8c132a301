#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/services/server_settings.h"

class ServiceContainer;

// What the signed-in account may do, from the server's restrictions and the account's own (a
// restriction holds when either sets it; an administrator is never restricted), with the
// reason a disabled control gives. Every action is allowed while the restrictions are not
// known (the server still refuses what it forbids). Process-wide: the session sets the
// account at sign-in and clears it at sign-out.
class AccountRights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    // Creating, editing and deleting geofences, rules and links (readonly).
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(QString editReason READ editReason NOTIFY changed)
    // Editing devices (readonly, deviceReadonly).
    Q_PROPERTY(bool canEditDevices READ canEditDevices NOTIFY changed)
    Q_PROPERTY(QString deviceEditReason READ deviceEditReason NOTIFY changed)
    // Sending commands (limitCommands).
    Q_PROPERTY(bool canSendCommands READ canSendCommands NOTIFY changed)
    Q_PROPERTY(QString commandsReason READ commandsReason NOTIFY changed)
    // Reports, routes and positions by id (disableReports).
    Q_PROPERTY(bool canRunReports READ canRunReports NOTIFY changed)
    Q_PROPERTY(QString reportsReason READ reportsReason NOTIFY changed)
public:
    // The account's own flags, as its user record carries them.
    struct Account {
        bool administrator = false;
        bool readonly = false;
        bool deviceReadonly = false;
        bool limitCommands = false;
        bool disableReports = false;
        bool operator==(const Account&) const = default;
    };

    explicit AccountRights(ServerSettings* server = nullptr, QObject* parent = nullptr);

    // The process's rights, or nothing where none are registered (a test's own container).
    static std::shared_ptr<AccountRights> in(ServiceContainer& container);

    void setAccount(std::optional<Account> account);

    QString editReason() const;
    QString deviceEditReason() const;
    QString commandsReason() const;
    QString reportsReason() const;
    bool canEdit() const { return editReason().isEmpty(); }
    bool canEditDevices() const { return deviceEditReason().isEmpty(); }
    bool canSendCommands() const { return commandsReason().isEmpty(); }
    bool canRunReports() const { return reportsReason().isEmpty(); }

signals:
    void changed();

private:
    // The reason for one restriction: the server's wording when the server sets it, the
    // account's when the account does; empty when neither does, or for an administrator.
    QString reason(bool ServerModel::*serverFlag, bool Account::*accountFlag,
                   const QString& serverText, const QString& accountText) const;

    QPointer<ServerSettings> server_;
    std::optional<Account> account_;
};
