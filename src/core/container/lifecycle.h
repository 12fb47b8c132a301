#pragma once

// The three hooks the service container calls on what it holds: onInit when the instance is
// started (first lookup), onReady after the next frame has been drawn, onClose when the
// instance is removed or dropped. The container calls start()/ready()/close(); a closed
// object never gets onReady, and isClosed() lets its callbacks and coroutines stop.
class Lifecycle {
public:
    virtual ~Lifecycle() = default;

    void start() {
        if (started_) return;
        started_ = true;
        onInit();
    }
    void ready() {
        if (closed_ || readied_) return;
        readied_ = true;
        onReady();
    }
    void close() {
        if (closed_) return;
        closed_ = true;
        onClose();
        afterClose();
    }

    bool isStarted() const { return started_; }
    bool isClosed() const { return closed_; }

protected:
    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}
    // For bases that end something of their own once the instance's onClose has run.
    virtual void afterClose() {}

private:
    bool started_ = false;
    bool readied_ = false;
    bool closed_ = false;
};
