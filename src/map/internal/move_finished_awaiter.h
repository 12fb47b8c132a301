#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

#include "map/map_view.h"

// `co_await MoveFinishedAwaiter(view)`: the view's next moveFinished, as (id, completed), or
// nothing when there is no view.
//
// QCoro's signal awaiter is not used for this: it connects queued with a pointer to itself, so
// two reports queued before the first is delivered (a move interrupted and the next one ended
// in the same turn of the event loop) resume it twice, the second time after the waiting
// coroutine, and the awaiter with it, are gone. Here every delivery holds the wait's state, and
// only the first one resumes. The reports are delivered through the application object, so the
// one a view sends from its destructor still arrives.
class MoveFinishedAwaiter {
public:
    explicit MoveFinishedAwaiter(MapView* view) : view_(view), state_(std::make_shared<State>()) {}
    MoveFinishedAwaiter(MoveFinishedAwaiter&&) = default;
    MoveFinishedAwaiter& operator=(MoveFinishedAwaiter&&) = delete;
    ~MoveFinishedAwaiter() {
        if (!state_) return;  // moved from
        QObject::disconnect(state_->connection);
        state_->waiting = {};
    }

    bool await_ready() const noexcept { return view_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        state_->waiting = waiting;
        state_->connection = QObject::connect(
            view_.data(), &MapView::moveFinished, QCoreApplication::instance(),
            [state = state_](int id, bool completed) {
                if (!state->waiting) return;
                QObject::disconnect(state->connection);
                state->result = std::pair(id, completed);
                std::exchange(state->waiting, {}).resume();
            },
            Qt::QueuedConnection);
    }
    std::optional<std::pair<int, bool>> await_resume() const { return state_->result; }

private:
    struct State {
        std::coroutine_handle<> waiting;
        QMetaObject::Connection connection;
        std::optional<std::pair<int, bool>> result;
    };
    QPointer<MapView> view_;
    std::shared_ptr<State> state_;
};
