#pragma once

#include <qcoro/qcorotask.h>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// How a wait ended: with its value, or with the exception it raised. A waiting coroutine
// returns one so that what follows the wait runs however the wait ended. take() gives the
// value or throws the exception again, so a continuation reads like the code after a co_await:
//
//     [this](Attempt<Reply> reply) {
//         try {
//             apply(reply.take());
//         } catch (const AppException& e) {
//             toastError(e.toString());
//         }
//         setLoading(false);
//     }
template <typename T>
class Attempt {
public:
    Attempt(T value) : value_(std::move(value)) {}
    explicit Attempt(std::exception_ptr error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    // The value, once; or the wait's exception, thrown again.
    T take() {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <>
class Attempt<void> {
public:
    Attempt() = default;
    explicit Attempt(std::exception_ptr error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    void take() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    std::exception_ptr error_;
};

// The waits a controller hands to QCoro::connect or Controller::whenOpen. Both call start()
// at once and wait for the task it returns, holding `start`, and so what it captured (the
// repository, copies of the inputs), until that task is over:
//
//     attempt([repository = repository_, id] { return repository->load(id); })
//
// attempt() yields an Attempt: an exception, thrown by start() or by its task, is its error.
// holding() yields the task's own result, and its exception reaches whoever awaits it.
// (The awaited values are variables of their own: GCC 12 can destroy a temporary of a co_await
// twice.)
template <typename Start, typename T = typename std::invoke_result_t<Start&>::value_type>
QCoro::Task<Attempt<T>> attempt(Start start) {
    std::exception_ptr error;
    try {
        QCoro::Task<T> task = start();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            T value = co_await std::move(task);
            co_return Attempt<T>(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if constexpr (std::is_void_v<T>) {
        if (!error) co_return Attempt<void>();
    }
    co_return Attempt<T>(error);
}

template <typename Start, typename T = typename std::invoke_result_t<Start&>::value_type>
QCoro::Task<T> holding(Start start) {
    QCoro::Task<T> task = start();
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T value = co_await std::move(task);
        co_return value;
    }
}
