#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "core/container/lifecycle.h"

// Base of every controller: an observable QObject with the container's hooks.
//
// Work that resumes later (a timer, a reply, a coroutine after co_await) must not touch a
// controller that was closed or destroyed. Take a guard before suspending and test it after:
//
//     auto alive = guard();
//     auto reply = co_await repository->load();
//     if (!alive) co_return;
class Controller : public QObject, public Lifecycle {
    Q_OBJECT
    QML_ANONYMOUS
public:
    class Guard {
    public:
        explicit Guard(Controller* c) : ptr_(c) {}
        explicit operator bool() const { return ptr_ && !ptr_->isClosed(); }

    private:
        QPointer<Controller> ptr_;
    };

    using QObject::QObject;

    Guard guard() { return Guard(this); }
};
