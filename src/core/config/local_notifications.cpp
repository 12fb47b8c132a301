/*
 * Shows desktop notifications through asynchronous D-Bus calls and follows them by the signals
 * that come back. showLocalNotification() sends at once unless a call for the same id is still
 * open; then the request is parked in waiting_ and the reply handler sends it. That handler
 * records the server's id in the maps, onNotificationClosed() removes the entries again, and
 * onActionInvoked() looks up in devices_ where a click leads.
 */
#include "core/config/local_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QVariantMap>

LocalNotifications::LocalNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    if (bus_.isConnected()) {
        // Connected by name, so the slot's argument types must match those of the D-Bus signal; a
        // mismatch shows up at run time, not when compiling.
        bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                     QString::fromLatin1(kInterface), QStringLiteral("NotificationClosed"), this,
                     SLOT(onNotificationClosed(uint, uint)));
        bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                     QString::fromLatin1(kInterface), QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
    }
}

void LocalNotifications::onNotificationClosed(uint serverId, uint /*reason*/) {
    const auto it = ourIds_.constFind(serverId);
    // The signal may concern another program's notification, whose id is not in this map.
    if (it == ourIds_.constEnd()) return;
    // Reads our id through the iterator, so it must come before erase() ends that iterator's use.
    serverIds_.remove(*it);
    ourIds_.erase(it);
    devices_.remove(serverId);
}

void LocalNotifications::onActionInvoked(uint serverId, const QString& action) {
    if (action != QLatin1String(kDefaultAction)) return;
    const auto it = devices_.constFind(serverId);
    if (it == devices_.constEnd()) return;  // not ours, or shown without a device
    emit deviceActivated(*it);
}

void LocalNotifications::initializeLocalNotificaitons(const QString& appName) {
    // The flag is set even without a bus, so the warning below is printed once at most.
    if (initialized_) return;
    initialized_ = true;
    appName_ = appName;
    if (!bus_.isConnected()) {
        qWarning().noquote() << "Notificaciones de escritorio no disponibles: sin bus de sesión";
    }
}

void LocalNotifications::showLocalNotification(qint64 id, const std::optional<QString>& title,
                                               const std::optional<QString>& body,
                                               const std::optional<QString>& data,
                                               std::optional<qint64> deviceId) {
    Pending what{title, body, data, deviceId};
    // One request per id can wait, and a newer one overwrites it: when A, B and C are shown under
    // one id before A is answered, B is dropped and C is sent after A's reply.
    if (inFlight_.value(id)) {
        // Wait for the server's id of the previous one, so that this one replaces it.
        waiting_.insert(id, what);
        return;
    }
    send(id, what);
}

void LocalNotifications::send(qint64 id, const Pending& what) {
    if (!bus_.isConnected()) {
        // Emitted before showLocalNotification() returns, unlike the failures reported from a
        // reply.
        emit failed(id, QStringLiteral("no session bus"));
        return;
    }
    QVariantMap hints;
    if (what.data) hints.insert(QString::fromLatin1(kDataHint), *what.data);
    QStringList actions;
    if (what.deviceId) {
        hints.insert(QString::fromLatin1(kDeviceHint), *what.deviceId);
        // The list holds pairs of an action's key and its label.
        actions << QString::fromLatin1(kDefaultAction) << QStringLiteral("Ver en el mapa");
    }

    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // A server id of 0 asks for a new notification, a known one replaces what is shown. The final
    // -1 leaves the display time to the server.
    call << appName_ << serverIds_.value(id, 0u) << QString() << what.title.value_or(QString())
         << what.body.value_or(QString()) << actions << hints << qint32(-1);

    inFlight_.insert(id, true);
    // Being a child of this object, the watcher is deleted with it, and the handler cannot run
    // afterwards.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    const std::optional<qint64> deviceId = what.deviceId;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, deviceId](auto* w) {
        w->deleteLater();
        inFlight_.remove(id);
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qWarning().noquote() << "No se pudo mostrar la notificación:"
                                 << reply.error().message();
            emit failed(id, reply.error().message());
        } else {
            serverIds_.insert(id, reply.value());
            ourIds_.insert(reply.value(), id);
            if (deviceId) {
                devices_.insert(reply.value(), *deviceId);
            } else {
                // A replacement can keep the server's id, so the device of the notification before
                // it must not stay behind.
                devices_.remove(reply.value());
            }
            emit delivered(id, reply.value());
        }
        // Runs after a failure as well, so a parked request is not left behind. After a success
        // serverIds_ already holds the id that lets it replace the first one.
        if (waiting_.contains(id)) send(id, waiting_.take(id));
    });
}
