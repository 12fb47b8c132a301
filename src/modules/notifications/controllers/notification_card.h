#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// One rule as the list screen's card shows it: the readable type and the description (or
// "Sin descripción").
class NotificationCard {
    Q_GADGET
    QML_VALUE_TYPE(notificationCard)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString subtitle MEMBER subtitle)
public:
    QString title;
    QString subtitle;

    bool operator==(const NotificationCard&) const = default;
};
