#include "core/services/account_rights.h"

#include "core/container/service_container.h"

std::shared_ptr<AccountRights> AccountRights::in(ServiceContainer& container) {
    return container.isRegistered<AccountRights>() ? container.find<AccountRights>() : nullptr;
}

AccountRights::AccountRights(ServerSettings* server, QObject* parent)
    : QObject(parent), server_(server) {
    if (server) connect(server, &ServerSettings::changed, this, &AccountRights::changed);
}

void AccountRights::setAccount(std::optional<Account> account) {
    if (account_ == account) return;
    account_ = account;
    emit changed();
}

QString AccountRights::reason(bool ServerModel::*serverFlag, bool Account::*accountFlag,
                              const QString& serverText, const QString& accountText) const {
    if (account_ && account_->administrator) return {};
    if (server_ && server_->server() && (*server_->server()).*serverFlag) return serverText;
    if (account_ && (*account_).*accountFlag) return accountText;
    return {};
}

QString AccountRights::editReason() const {
    return reason(&ServerModel::readonly, &Account::readonly,
                  QStringLiteral("Este servidor es de solo lectura"),
                  QStringLiteral("Tu cuenta es de solo lectura"));
}

QString AccountRights::deviceEditReason() const {
    const QString readonly = editReason();
    if (!readonly.isEmpty()) return readonly;
    return reason(&ServerModel::deviceReadonly, &Account::deviceReadonly,
                  QStringLiteral("Los dispositivos no se pueden modificar en este servidor"),
                  QStringLiteral("Tu cuenta no puede modificar dispositivos"));
}

QString AccountRights::commandsReason() const {
    return reason(&ServerModel::limitCommands, &Account::limitCommands,
                  QStringLiteral("Los comandos están desactivados en este servidor"),
                  QStringLiteral("Tu cuenta no puede enviar comandos"));
}

QString AccountRights::reportsReason() const {
    return reason(&ServerModel::disableReports, &Account::disableReports,
                  QStringLiteral("Los reportes están desactivados en este servidor"),
                  QStringLiteral("Tu cuenta no puede ver reportes"));
}
