#include "core/services/request_cancel.h"

void RequestCancel::cancel() {
    cancelled_ = true;
    // One at a time, each taken out before it runs: a call can end requests whose watches then
    // leave the map, and those must not be called.
    while (!watches_.empty()) {
        auto first = watches_.begin();
        std::function<void()> call = std::move(first->second);
        watches_.erase(first);
        call();
    }
}

RequestCancel::Watch RequestCancel::watch(std::function<void()> onCancel) {
    const quint64 id = ++nextId_;
    watches_.emplace(id, std::move(onCancel));
    return Watch(this, id);
}
