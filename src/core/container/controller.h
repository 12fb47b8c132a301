#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <memory>

#include "core/container/lifecycle.h"

// Base of every controller: an observable QObject with the container's hooks.
//
// Work that resumes later (a timer, a reply, a coroutine after co_await) must not touch a
// controller that was closed or destroyed. A fire-and-forget task is tied to the controller
// with its scope: the task waits without touching the controller, and what it leads to runs
// only while the controller is open:
//
//     QCoro::connect(repository->load(), scope(), [this](Reply reply) { apply(reply); });
//
// A flow that touches the controller between its waits takes a guard before suspending and
// tests it after:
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

    // Lives while the controller is open: the context of QCoro::connect for its
    // fire-and-forget tasks. Gone once the controller is closed or destroyed.
    QObject* scope() {
        if (!scope_ && !isClosed()) scope_ = std::make_unique<QObject>();
        return scope_.get();
    }

protected:
    void afterClose() override { scope_.reset(); }

private:
    std::unique_ptr<QObject> scope_;
};
