#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <optional>
#include <type_traits>
#include <utility>

// Hands a wait's result to its owner, only while the owner lives: the one way a flow comes
// back to the object that started it after a co_await. The wait touches no owner (it holds what
// it uses; see attempt() and holding() in attempt.h); then(result) runs on the owner, or not at
// all when the owner is gone. When then returns a task, that task is awaited too, so a flow of
// several waits is a chain of continuations. The wait's exception, or then's, reaches whoever
// awaits; then does not run.
//
//     auto waiting = whenAlive(this, holding([client = client_] { return client->start(); }),
//                              [this](bool started) { apply(started); });
//     co_await std::move(waiting);
//
// co_await yields then's result (a task's, awaited) as an optional, empty when the owner went
// first; when then returns nothing, whether it ran. Controllers use Controller::whenOpen, which
// also skips a controller that was closed but not yet destroyed.
template <typename T, typename Then>
auto whenAlive(QObject* owner, QCoro::Task<T> wait, Then then);

namespace when_alive_detail {

template <typename R>
struct Awaited {
    using type = R;
};
template <typename R>
struct Awaited<QCoro::Task<R>> {
    using type = R;
};
template <typename R>
using Yield = std::conditional_t<std::is_void_v<R>, bool, std::optional<R>>;
template <typename T, typename Then>
using ThenResult = typename std::conditional_t<std::is_void_v<T>, std::invoke_result<Then&>,
                                               std::invoke_result<Then&, T&&>>::type;

// alive() is asked once the wait has ended, before then runs.
template <typename T, typename Then, typename Alive, typename R = ThenResult<T, Then>,
          typename U = typename Awaited<R>::type>
QCoro::Task<Yield<U>> settle(Alive alive, QCoro::Task<T> wait, Then then) {
    // The awaited values are variables of their own: GCC 12 can destroy a temporary of a
    // co_await twice.
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    if constexpr (std::is_void_v<T>) {
        co_await std::move(wait);
        result = true;
    } else {
        T value = co_await std::move(wait);
        result.emplace(std::move(value));
    }
    if (!alive()) co_return Yield<U>{};
    const auto call = [&]() -> R {
        if constexpr (std::is_void_v<T>)
            return then();
        else
            return then(std::move(*result));
    };
    if constexpr (std::is_void_v<U>) {
        if constexpr (std::is_same_v<R, U>) {
            call();
        } else {
            R next = call();
            co_await std::move(next);
        }
        co_return true;
    } else if constexpr (std::is_same_v<R, U>) {
        co_return Yield<U>(call());
    } else {
        R next = call();
        U value = co_await std::move(next);
        co_return Yield<U>(std::move(value));
    }
}

}  // namespace when_alive_detail

template <typename T, typename Then>
auto whenAlive(QObject* owner, QCoro::Task<T> wait, Then then) {
    return when_alive_detail::settle<T, Then>(
        [owner = QPointer<QObject>(owner)] { return !owner.isNull(); }, std::move(wait),
        std::move(then));
}

// The wait's result, or nothing when the owner went first.
template <typename T>
QCoro::Task<std::optional<T>> whenAlive(QObject* owner, QCoro::Task<T> wait) {
    return whenAlive(owner, std::move(wait), [](T value) { return value; });
}
