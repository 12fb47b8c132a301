#include "modules/alarms/controllers/alarm_settings.h"

#include <QSettings>
#include <memory>

#include "data/utils/notification_utils.h"

namespace {
const QString kMutedKey = QStringLiteral("alarms/muted");
const QString kCriticalKey = QStringLiteral("alarms/critical");

std::unique_ptr<QSettings> open(const QString& fileName) {
    if (fileName.isEmpty()) return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}
}  // namespace

const QStringList& AlarmSettings::defaultCriticalKinds() {
    // Alarm kinds a tracking server sends, in the order of choosableKinds.
    static const QStringList kinds{QStringLiteral("sos"), QStringLiteral("fallDown"),
                                   QStringLiteral("accident"), QStringLiteral("tampering")};
    return kinds;
}

const QStringList& AlarmSettings::choosableKinds() {
    static const QStringList kinds = [] {
        QStringList out = alarmTypes();
        if (!out.contains(QStringLiteral("panic"))) {
            const qsizetype sos = out.indexOf(QStringLiteral("sos"));
            out.insert(sos < 0 ? 0 : sos + 1, QStringLiteral("panic"));
        }
        return out;
    }();
    return kinds;
}

QString AlarmSettings::kindLabel(const QString& kind) {
    if (kind == QLatin1String("panic") && !alarmTypes().contains(kind))
        return QStringLiteral("Pánico");
    return getReadableAlarmType(kind);
}

AlarmSettings::AlarmSettings(QString fileName, QObject* parent)
    : QObject(parent), fileName_(std::move(fileName)) {
    const auto settings = open(fileName_);
    const QVariant muted = settings->value(kMutedKey);
    // Only a stored "true" or "false" counts; anything else is the default.
    const QString mutedText = muted.toString().trimmed().toLower();
    muted_ = mutedText == QLatin1String("true");
    const QVariant stored = settings->value(kCriticalKey);
    if (!stored.isValid()) {
        critical_ = defaultCriticalKinds();
        return;
    }
    // Kept in the choosable order; unknown kinds (a hand-edited file) are dropped. A list the
    // user emptied stays empty.
    const QStringList chosen = stored.toStringList();
    for (const QString& kind : choosableKinds())
        if (chosen.contains(kind)) critical_.append(kind);
    // A value that names no kind and is not the emptied list (one empty entry) is not the
    // user's choice: the defaults ring rather than nothing.
    if (critical_.isEmpty() && chosen != QStringList{QString()}) critical_ = defaultCriticalKinds();
}

void AlarmSettings::setMuted(bool muted) {
    if (muted_ == muted) return;
    muted_ = muted;
    open(fileName_)->setValue(kMutedKey, muted_ ? QStringLiteral("true") : QStringLiteral("false"));
    emit mutedChanged();
}

void AlarmSettings::setCritical(const QString& kind, bool critical) {
    if (!choosableKinds().contains(kind) || critical_.contains(kind) == critical) return;
    QStringList next;
    for (const QString& k : choosableKinds())
        if (k == kind ? critical : critical_.contains(k)) next.append(k);
    critical_ = next;
    storeCritical();
}

void AlarmSettings::restoreDefaults() {
    if (critical_ == defaultCriticalKinds()) return;
    critical_ = defaultCriticalKinds();
    storeCritical();
}

void AlarmSettings::storeCritical() {
    // An empty list is written as such, so that it reads back empty and not as the default.
    open(fileName_)->setValue(
        kCriticalKey, critical_.isEmpty() ? QVariant(QStringList{QString()}) : QVariant(critical_));
    emit criticalKindsChanged();
}
