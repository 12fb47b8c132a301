#pragma once

// Handle of one scheduled call. Destroying the handle cancels the call, so a controller that
// keeps its timers as members can never be called back after it is gone.
class SchedulerTimer {
public:
    virtual ~SchedulerTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};
