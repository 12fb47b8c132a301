#include "modules/notifications/controllers/notification_channels.h"

NotificationChannels::NotificationChannels(std::optional<QStringList> offered,
                                           std::optional<QString> current)
    : current_(split(current)) {
    const QString web = QLatin1String(kWeb);
    const QString push = QLatin1String(kPush);
    const auto add = [this](const QString& type, bool checked, bool locked, bool known) {
        for (const auto& c : choices_)
            if (c.key == type) return;
        QString text = label(type);
        if (!known) text += QStringLiteral(" (no activo en el servidor)");
        choices_.append({type, text, checked || locked, locked});
    };
    if (offered) {
        for (const QString& type : *offered) {
            const bool forced = type == web || type == push;
            add(type, current_.contains(type), forced, true);
        }
    } else {
        add(web, true, true, true);
    }
    for (const QString& type : current_) {
        if (type == push && !(offered && offered->contains(push))) continue;
        add(type, true, type == web, !offered || offered->contains(type));
    }
}

bool NotificationChannels::setChecked(const QString& type, bool on) {
    for (auto& c : choices_) {
        if (c.key != type) continue;
        if (c.locked || c.checked == on) return false;
        c.checked = on;
        return true;
    }
    return false;
}

QString NotificationChannels::text() const {
    QStringList out;
    const auto ticked = [this](const QString& type) {
        for (const auto& c : choices_)
            if (c.key == type) return c.checked;
        return false;
    };
    for (const QString& type : current_)
        if (ticked(type) && !out.contains(type)) out << type;
    for (const auto& c : choices_)
        if (c.checked && !out.contains(c.key)) out << c.key;
    return out.join(u',');
}

QStringList NotificationChannels::split(const std::optional<QString>& text) {
    QStringList out;
    for (const QString& part : text.value_or(QString()).split(u',')) {
        const QString channel = part.trimmed();
        if (!channel.isEmpty() && !out.contains(channel)) out << channel;
    }
    return out;
}

QString NotificationChannels::label(const QString& type) {
    if (type == QLatin1String("web")) return QStringLiteral("En esta aplicación (web)");
    if (type == QLatin1String("firebase")) return QStringLiteral("Notificación push");
    if (type == QLatin1String("mail")) return QStringLiteral("Correo");
    if (type == QLatin1String("sms")) return QStringLiteral("SMS");
    if (type == QLatin1String("command")) return QStringLiteral("Comando al dispositivo");
    if (type == QLatin1String("telegram")) return QStringLiteral("Telegram");
    if (type == QLatin1String("pushover")) return QStringLiteral("Pushover");
    return type;
}
