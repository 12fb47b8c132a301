#pragma once

#include <qcoro/qcorotask.h>

// The result of a task, waited for in a local event loop.
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}
