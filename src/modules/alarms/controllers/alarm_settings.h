#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

// The user's choices about alarms, kept across starts in the application's settings file
// (not a secret, so not in the keyring): whether the alarm sound is muted ("Silenciar"), and
// which alarm kinds are critical ("Alertas críticas": they ring until answered). A missing or
// unreadable value reads as the default: not muted; "sos", "fallDown", "accident" and
// "tampering". A stored choice is the user's and stays as it is ("panic" included). The
// application has one (a service of the container); a view test may make its own.
class AlarmSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    Q_PROPERTY(QStringList criticalKinds READ criticalKinds NOTIFY criticalKindsChanged)
public:
    // Settings in the file QSettings gives the application; `fileName` names another file
    // (the tests' own).
    explicit AlarmSettings(QString fileName = {}, QObject* parent = nullptr);

    static const QStringList& defaultCriticalKinds();
    // The kinds one can choose, in this order: the server's alarm kinds, with "panic" (which
    // devices report apart from "sos") after "sos".
    static const QStringList& choosableKinds();
    // The kind's Spanish name.
    static QString kindLabel(const QString& kind);

    bool muted() const { return muted_; }
    void setMuted(bool muted);
    Q_INVOKABLE void toggleMuted() { setMuted(!muted_); }

    QStringList criticalKinds() const { return critical_; }
    bool isCriticalKind(const QString& kind) const { return critical_.contains(kind); }
    // Makes one alarm kind critical or not; kinds that cannot be chosen are refused.
    Q_INVOKABLE void setCritical(const QString& kind, bool critical);
    Q_INVOKABLE void restoreDefaults();

signals:
    void mutedChanged();
    void criticalKindsChanged();

private:
    void storeCritical();

    QString fileName_;
    bool muted_ = false;
    QStringList critical_;
};
