#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <optional>

// Whether the desktop prefers dark or light, for the window's Material theme.
//
// The desktop's own answer comes from the freedesktop settings portal
// (org.freedesktop.appearance color-scheme: 1 dark, 2 light, 0 no preference) and its later
// changes from the portal's SettingChanged signal. Without a portal the platform palette
// decides (a dark window colour means dark). VELMO_COLOR_SCHEME=dark or light overrides both.
// Nothing here blocks: the first answer arrives on the event loop.
class ColorSchemeService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("one per process, made at start-up")
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
public:
    static constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto kSettingsInterface = "org.freedesktop.portal.Settings";

    explicit ColorSchemeService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                QString portalService = QString::fromLatin1(kPortalService),
                                QObject* parent = nullptr);

    // Reads the preference (the override, else the palette now and the portal's answer when
    // it comes) and follows the portal's changes.
    void start();

    bool isDark() const { return dark_; }

    // The portal's color-scheme value: 1 dark, 2 light, anything else no preference.
    static bool prefersDark(uint value, bool fallback);

signals:
    void darkChanged();
    // The portal answered (or could not): for tests and diagnostics.
    void settled();

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void setDark(bool dark);
    bool paletteIsDark() const;

    QDBusConnection bus_;
    QString service_;
    bool dark_ = false;
    bool fixed_ = false;
};
