#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/scheduler.h"

class QWebSocket;

// Keeps one WebSocket to the live channel open until told to close: the session cookie goes
// in the opening request, every text message is republished on `message`, "ping" goes out
// after 10 s of silence, and failures reconnect after 5, 10, ... 30 s. Every step is reported
// on the console with the prefix "[WebSocketService] " (never the cookie).
class WebSocketService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPingInterval{10};
    static constexpr int kFirstRetrySeconds = 5;
    static constexpr int kMaxRetrySeconds = 30;

    explicit WebSocketService(Scheduler& scheduler, QObject* parent = nullptr);
    ~WebSocketService() override;

    // Returns once the first attempt has succeeded or failed (a failure schedules a retry).
    QCoro::Task<void> connect(std::optional<QString> url, std::optional<QString> cookie);
    void send();
    void disconnect();
    void dispose() { disconnect(); }

    bool isConnected() const { return isConnected_; }
    bool isReconnecting() const { return isReconnecting_; }
    bool isManuallyClosed() const { return isManuallyClosed_; }
    int retrySeconds() const { return retrySeconds_; }

signals:
    // The message stream: every received text, in arrival order.
    void message(const QString& text);

private:
    // Suspends _connect until its attempt has an outcome; finishAttempt() resumes it.
    struct AttemptAwaiter {
        WebSocketService* service;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { service->attemptWaiter_ = handle; }
        void await_resume() const noexcept {}
    };
    void finishAttempt();
    // Resumes now the _connect still waiting for its attempt and, with finishedToo, those whose
    // resume is queued.
    void endWaits(bool finishedToo);

    QCoro::Task<void> _connect();
    void _retryConnection();
    void _startPing();
    void log(const QString& line) const;
    void dropChannel();

    Scheduler& scheduler_;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket*)> channel_;
    std::optional<QString> url_;
    std::optional<QString> cookie_;
    bool isConnected_ = false;
    bool isReconnecting_ = false;
    bool isManuallyClosed_ = false;
    int retrySeconds_ = kFirstRetrySeconds;
    std::unique_ptr<SchedulerTimer> pingTimer_;
    std::unique_ptr<SchedulerTimer> retryTimer_;
    std::coroutine_handle<> attemptWaiter_;
    std::vector<std::coroutine_handle<>> finishedWaiters_;  // resumes queued by finishAttempt
};
