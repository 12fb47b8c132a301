#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// One check box of the rule form: a channel ("web", "mail", ...) or a device the rule applies
// to. `key` is the channel's type or the device's id as text; `locked` boxes cannot be
// unticked (the channels this client needs).
class NotificationChoice {
    Q_GADGET
    QML_VALUE_TYPE(notificationChoice)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool checked MEMBER checked)
    Q_PROPERTY(bool locked MEMBER locked)
public:
    QString key;
    QString label;
    bool checked = false;
    bool locked = false;

    bool operator==(const NotificationChoice&) const = default;
};
