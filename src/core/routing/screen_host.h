#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>

// Where the navigator's screens live: the window's page stack in the application.
class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    // Creates the screen with its required properties and puts it on top. Returns the screen
    // (owned by the host), or nullptr with `error` set.
    virtual QObject* push(const QUrl& screen, const QVariantMap& properties, QString* error) = 0;
    // Takes the given screen off the stack and destroys it.
    virtual void remove(QObject* screen) = 0;
};
