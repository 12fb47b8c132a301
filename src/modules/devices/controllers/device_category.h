#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// One choice of the device form's category list: the Spanish name shown and the value the
// server stores ("car", "truck", ...).
class DeviceCategory {
    Q_GADGET
    QML_VALUE_TYPE(deviceCategory)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString value MEMBER value)
public:
    QString name;
    QString value;

    bool operator==(const DeviceCategory&) const = default;
};
