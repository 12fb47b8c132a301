#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// One line of the home screen's shortcut list: the keys as written on them, and what they do.
class KeyboardShortcut {
    Q_GADGET
    QML_VALUE_TYPE(keyboardShortcut)
    Q_PROPERTY(QString keys MEMBER keys)
    Q_PROPERTY(QString action MEMBER action)
public:
    QString keys;
    QString action;

    bool operator==(const KeyboardShortcut&) const = default;
};
