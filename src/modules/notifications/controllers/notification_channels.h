#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "modules/notifications/controllers/notification_choice.h"

// The channels of one rule, as its form shows them and as it is saved. The server names the
// channels it has enabled (GET /api/notifications/notificators); a rule that names another
// makes the server fail while it notifies. So:
// - "web" (the live channel of this client) is always on when the server offers it, or when
//   the server's channels are not known;
// - "firebase" (the push channel) is on only when the server offers it, and dropped otherwise;
// - every other channel the rule had is kept (shown ticked, marked when the server does not
//   offer it) unless the user unticks it; the server's other channels can be ticked.
class NotificationChannels {
public:
    static constexpr auto kWeb = "web";
    static constexpr auto kPush = "firebase";

    // `offered`: the server's channels, in its order, or nothing when they could not be read.
    // `current`: the rule's "notificators" text, nothing for a new rule.
    NotificationChannels(std::optional<QStringList> offered, std::optional<QString> current);

    // The boxes: the server's channels in its order, then the rule's other channels.
    const QList<NotificationChoice>& choices() const { return choices_; }
    // Ticks or unticks a box (a locked one stays ticked). False when nothing changed.
    bool setChecked(const QString& type, bool on);
    // The "notificators" to save: the rule's channels that stay, in its order, then the new
    // ones in the boxes' order, joined by "," without spaces.
    QString text() const;

    // A "notificators" text's channels: split at ",", trimmed, empty ones dropped.
    static QStringList split(const std::optional<QString>& text);
    // A channel's name for the form ("Correo" for "mail"); unknown ones as the server names
    // them.
    static QString label(const QString& type);

private:
    QList<NotificationChoice> choices_;
    QStringList current_;
};
