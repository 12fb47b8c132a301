#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

// Desktop notifications over the freedesktop org.freedesktop.Notifications D-Bus interface.
//
// Our ids are the application's (an event id, 1 for push messages); the notification server
// hands out ids of its own. The map between them makes a second show() with the same id
// replace the first notification (replaces_id) instead of stacking a new one. The payload
// travels as the hint "x-velmo-data". A notification shown for a device (a live event) also
// carries that device's id (the hint "x-velmo-device") and offers the default action: when the
// user clicks it, deviceActivated() names the device. Other notifications do nothing on a click.
//
// A missing notification server is logged and never fatal.
class LocalNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.Notifications";
    static constexpr auto kPath = "/org/freedesktop/Notifications";
    static constexpr auto kInterface = "org.freedesktop.Notifications";
    static constexpr auto kDataHint = "x-velmo-data";
    static constexpr auto kDeviceHint = "x-velmo-device";
    static constexpr auto kDefaultAction = "default";
    // Identifies the application to the notification server.
    static constexpr auto kApplicationGuid = "6f1d3c2a-8a4e-4d55-9c61-2b7f0e9d4a17";

    explicit LocalNotifications(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

    // Sets the display name once; later calls are ignored.
    void initializeLocalNotificaitons(const QString& appName);
    bool isInitialized() const { return initialized_; }

    // Shows (or replaces) the notification with our id. Does not wait for the server. With a
    // device id, a click on the notification leads to that device.
    void showLocalNotification(qint64 id, const std::optional<QString>& title,
                               const std::optional<QString>& body,
                               const std::optional<QString>& data = std::nullopt,
                               std::optional<qint64> deviceId = std::nullopt);

    // Ids the server still shows, our id to its id (tests and diagnostics).
    int shownCount() const { return int(serverIds_.size()); }

signals:
    // The server answered a show() (its id), or failed (0 and the error text); for tests and
    // diagnostics.
    void delivered(qint64 id, uint serverId);
    void failed(qint64 id, const QString& error);
    // The user clicked the notification shown for this device.
    void deviceActivated(qint64 deviceId);

private slots:
    // The server closed one of its notifications: a later show() with our id makes a new one,
    // and the mapping does not outlive the notification.
    void onNotificationClosed(uint serverId, uint reason);
    // The user chose one of a notification's actions ("default": a click on its body).
    void onActionInvoked(uint serverId, const QString& action);

private:
    struct Pending {
        std::optional<QString> title, body, data;
        std::optional<qint64> deviceId;
    };
    void send(qint64 id, const Pending& what);

    QDBusConnection bus_;
    QString appName_;
    bool initialized_ = false;
    QHash<qint64, uint> serverIds_;
    QHash<uint, qint64> ourIds_;   // the reverse of serverIds_
    QHash<uint, qint64> devices_;  // server id to the device a click leads to
    QHash<qint64, bool> inFlight_;
    QHash<qint64, Pending> waiting_;  // a show() for an id whose previous call is not answered yet
};
