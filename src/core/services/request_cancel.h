#pragma once

#include <QtGlobal>
#include <functional>
#include <map>
#include <utility>

// Calls off a group of requests: cancel() ends every request that carries it at once, whether
// it waits for a slot or is on the wire, and a request that starts later ends before it is
// sent. The requests come back as failures without a status, statusText "Cancelled".
class RequestCancel {
public:
    // A request's watch, while it may still be called off; destroying it ends the watch.
    class Watch {
    public:
        Watch() = default;
        Watch(RequestCancel* owner, quint64 id) : owner_(owner), id_(id) {}
        Watch(Watch&& other) noexcept : owner_(other.owner_), id_(other.id_) {
            other.owner_ = nullptr;
        }
        Watch& operator=(Watch&& other) noexcept {
            if (this != &other) {
                end();
                owner_ = std::exchange(other.owner_, nullptr);
                id_ = other.id_;
            }
            return *this;
        }
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        ~Watch() { end(); }

    private:
        void end() {
            if (owner_) owner_->watches_.erase(id_);
            owner_ = nullptr;
        }

        RequestCancel* owner_ = nullptr;
        quint64 id_ = 0;
    };

    RequestCancel() = default;
    RequestCancel(const RequestCancel&) = delete;
    RequestCancel& operator=(const RequestCancel&) = delete;

    // Runs each watch's call once. A call may end other requests on the way (an aborted reply
    // resumes its coroutine at once); a watch that ended meanwhile is not called.
    void cancel();
    bool cancelled() const { return cancelled_; }
    // onCancel runs when cancel() comes while the watch exists.
    [[nodiscard]] Watch watch(std::function<void()> onCancel);
    std::size_t watching() const { return watches_.size(); }

private:
    bool cancelled_ = false;
    quint64 nextId_ = 0;
    std::map<quint64, std::function<void()>> watches_;
};
