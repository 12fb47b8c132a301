/*
 * Messages wait in queue_ and move one at a time into current_; expiry or a click both end in
 * dismiss(), which brings up the next or, with none left, announces the empty screen.
 */
#include "core/services/toast_service.h"

#include <QDebug>

ToastService::ToastService(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {}

void ToastService::show(const QString& title, const QString& message, const QColor& background) {
    queue_.push_back({title, message, background});
    if (!current_) showNext();
}

void ToastService::dismiss() {
    if (!current_) return;
    timer_.reset();
    current_.reset();
    if (queue_.empty()) {
        emit changed();
    } else {
        showNext();
    }
}

void ToastService::showNext() {
    // queue_ must not be empty here: show() has just pushed, and dismiss() checks first.
    current_ = queue_.front();
    queue_.pop_front();
    timer_ = scheduler_.singleShot(kDisplayTime, [this] { dismiss(); });
    emit changed();
    emit shown(current_->title, current_->message);
}
