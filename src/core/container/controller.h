#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/container/lifecycle.h"
#include "core/container/when_alive.h"

// Base of every controller: an observable QObject with the container's hooks.
//
// Work that resumes later (a timer, a reply, a coroutine after co_await) never touches a
// controller that was closed or destroyed. A flow's waiting is a coroutine that touches no
// controller: it holds what it uses (repositories and services as shared_ptr, copies of the
// inputs; see attempt() and holding() in attempt.h) and returns what it came to, a failure
// included. The controller hands that result to itself in a continuation that runs only while
// it is open. A fire-and-forget flow is tied to the controller with its scope:
//
//     setLoading(true);
//     QCoro::connect(attempt([repository = repository_] { return repository->load(); }),
//                    scope(), [this](Attempt<Reply> reply) { apply(std::move(reply)); });
//
// A flow that callers await goes through whenOpen, which waits, runs the continuation only
// while the controller is open, and yields what the continuation returned, or nothing when the
// controller closed meanwhile:
//
//     QCoro::Task<bool> Store::load() {
//         setLoading(true);
//         auto waiting =
//             whenOpen(attempt([repository = repository_] { return repository->load(); }),
//                      [this](Attempt<Reply> reply) { return apply(std::move(reply)); });
//         const std::optional<bool> stored = co_await std::move(waiting);
//         co_return stored.value_or(false);
//     }
//
// The task is a variable of its own before it is awaited: GCC 12 destroys a lambda's captures
// twice when the lambda is a temporary of a co_await.
//
// Either way a flow touches `this` only before its first co_await. A flow of several waits is
// a chain: a continuation starts the next wait and returns its task, which whenOpen awaits in
// turn, so the first task ends when the last stage has.
class Controller : public QObject, public Lifecycle {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

    // Lives while the controller is open: the context of QCoro::connect for its
    // fire-and-forget tasks. Gone once the controller is closed or destroyed.
    QObject* scope() {
        if (!scope_ && !isClosed()) scope_ = std::make_unique<QObject>();
        return scope_.get();
    }

    // Waits for `wait`, then, only if this controller is still open, calls then(result) (then()
    // for a task without a result) and, when that returns a task, waits for it too. The wait's
    // exception, or then's, reaches whoever awaits this; then does not run.
    template <typename T, typename Then>
    auto whenOpen(QCoro::Task<T> wait, Then then) {
        // `open` is the controller's scope when the wait began: once it is gone the controller
        // is too, or closed. While onClose runs the scope still lives, hence the second test.
        return when_alive_detail::settle<T, Then>(
            [open = QPointer<QObject>(scope()), this] { return open && !isClosed(); },
            std::move(wait), std::move(then));
    }
    // The wait's result, or nothing when this controller closed before it came.
    template <typename T>
    QCoro::Task<std::optional<T>> whenOpen(QCoro::Task<T> wait) {
        return whenOpen(std::move(wait), [](T value) { return value; });
    }

protected:
    void afterClose() override { scope_.reset(); }

private:
    std::unique_ptr<QObject> scope_;
};
