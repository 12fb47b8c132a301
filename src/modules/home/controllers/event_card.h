#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The four lines of a device's event pop-up on the home map: "🚗 <device>",
// "Evento: <type>", "Descripción: <alarm or Sin descripción>", "Hora: <local time or Sin hora>".
class EventCard {
    Q_GADGET
    QML_VALUE_TYPE(eventCard)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString time MEMBER time)
public:
    QString title;
    QString type;
    QString description;
    QString time;

    bool operator==(const EventCard&) const = default;
};
