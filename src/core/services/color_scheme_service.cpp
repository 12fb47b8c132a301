/*
 * Keeps one dark-or-light flag and signals when it changes. At start an environment override
 * settles it for good; otherwise the palette gives a first value, which the portal's answer may
 * replace. The answer and later change signals go through the same unwrapping and mapping. Because
 * settled can be emitted inside start itself, listeners must connect before calling it.
 */
#include "core/services/color_scheme_service.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPalette>

namespace {

Q_LOGGING_CATEGORY(lcScheme, "velmo.colorscheme")

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// The portal's Read wraps the value in one more variant than ReadOne does.
std::optional<uint> schemeValue(QVariant v) {
    // Each pass strips one variant layer, whether already decoded or still a raw D-Bus argument. A
    // Read reply holding variant(variant(1)) takes two passes and ends as 1.
    for (int depth = 0; depth < 3; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
            continue;
        }
        if (v.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            // A raw structure or array cannot hold the preference and is refused.
            if (arg.currentType() != QDBusArgument::VariantType) return std::nullopt;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
            continue;
        }
        break;
    }
    bool ok = false;
    const uint value = v.toUInt(&ok);
    // A string is refused even when numeric, since toUInt would turn "1" into a valid 1.
    if (!ok || v.userType() == QMetaType::QString) return std::nullopt;
    return value;
}

}  // namespace

ColorSchemeService::ColorSchemeService(QDBusConnection bus, QString portalService, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), service_(std::move(portalService)) {}

bool ColorSchemeService::prefersDark(uint value, bool fallback) {
    if (value == 1) return true;
    if (value == 2) return false;
    return fallback;
}

bool ColorSchemeService::paletteIsDark() const {
    // Without a GUI application there is no palette to ask, so the answer is light.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void ColorSchemeService::setDark(bool dark) {
    // Setting the same value is silent, so start and the portal can repeat it without disturbing
    // the bindings.
    if (dark == dark_) return;
    dark_ = dark;
    emit darkChanged();
}

void ColorSchemeService::start() {
    const QString forced = qEnvironmentVariable("VELMO_COLOR_SCHEME").trimmed().toLower();
    if (forced == QLatin1String("dark") || forced == QLatin1String("light")) {
        // Returning here leaves the portal neither queried nor followed.
        fixed_ = true;
        setDark(forced == QLatin1String("dark"));
        emit settled();
        return;
    }
    if (!forced.isEmpty())
        qCWarning(lcScheme).noquote()
            << "VELMO_COLOR_SCHEME must be dark or light; ignoring" << forced;
    setDark(paletteIsDark());
    if (!bus_.isConnected()) {
        emit settled();
        return;
    }
    // The slot's argument type must be known by name before QtDBus can match the signal.
    qRegisterMetaType<QDBusVariant>();
    // Subscribing before the Read call means a change made in between is not missed. A failed
    // subscription only warns; the current value is still asked for.
    if (!bus_.connect(service_, QString::fromLatin1(kPortalPath),
                      QString::fromLatin1(kSettingsInterface), QStringLiteral("SettingChanged"),
                      this, SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcScheme) << "cannot follow the desktop's colour scheme changes";
    QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPortalPath),
                                                       QString::fromLatin1(kSettingsInterface),
                                                       QStringLiteral("Read"));
    call << kAppearance << kColorScheme;
    // The call does not block and gives up after 2000 ms. An error or unreadable reply keeps the
    // palette's value, and settled is emitted either way.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            if (const auto value = schemeValue(reply.arguments().constFirst()))
                setDark(prefersDark(*value, paletteIsDark()));
        }
        emit settled();
    });
}

void ColorSchemeService::onSettingChanged(const QString& group, const QString& key,
                                          const QDBusVariant& value) {
    // The signal reports other settings too, so group and key are both checked.
    if (fixed_ || group != kAppearance || key != kColorScheme) return;
    // A change to 0 asks the palette again instead of keeping the last portal value.
    if (const auto scheme = schemeValue(value.variant()))
        setDark(prefersDark(*scheme, paletteIsDark()));
}
