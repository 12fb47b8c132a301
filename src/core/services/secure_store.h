#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "core/services/request_slots.h"

// The handle on the operating system's secure store (the Secret Service through QtKeychain).
//
// Every entry of the application lives in ONE keychain item that holds a JSON map, so that
// deleteAll() is one delete. The map is read from the keychain once and kept in memory;
// writes go to the keychain first and reach memory only when stored, so a failed write leaves
// both unchanged. Operations run one after another, in the order they were asked for.
//
// Errors of the store reach the caller as AppException. An item that holds something other
// than a JSON map is reported once and treated as empty (it is unreadable either way; the next
// write replaces it).
class SecureStore : public QObject, public std::enable_shared_from_this<SecureStore> {
    Q_OBJECT
public:
    explicit SecureStore(QString service, QString item = QStringLiteral("store"));

    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    QCoro::Task<void> remove(QString key);
    QCoro::Task<void> deleteAll();

    const QString& service() const { return service_; }

private:
    QCoro::Task<void> ensureLoaded();
    QCoro::Task<void> store(QJsonObject map);

    QString service_;
    QString item_;
    std::optional<QJsonObject> cache_;
    // One operation at a time. A turn is released while its operation's coroutine is still
    // unwinding, so the next one starts from the event loop.
    TurnQueue turns_{1, TurnQueue::Handoff::fromEventLoop};
};
