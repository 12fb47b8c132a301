#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "base/scheduler.h"

class QWebSocket;

// Keeps one WebSocket to the live channel open until told to close: the session cookie goes
// in the opening request, every text message is republished on `message` (but the server's
// keep-alive "{}", which only says the link is alive), a WebSocket ping frame goes out after
// 10 s without anything received, a ping left without its pong for 10 s counts as a lost
// connection, and failures reconnect after 5, 10, ... 30 s. An opening the server refuses with
// 401 (the session is no longer valid) is not retried: `refused` says so, and only a new
// connect() opens again. Every step is reported on the console with the prefix
// "[WebSocketService] " (never the cookie).
class WebSocketService : public QObject {
    Q_OBJECT
public:
    // Silence after which a ping goes out, and the wait for its pong.
    static constexpr std::chrono::seconds kPingInterval{10};
    static constexpr std::chrono::seconds kPongTimeout{10};
    static constexpr int kFirstRetrySeconds = 5;
    static constexpr int kMaxRetrySeconds = 30;
    // A live message may not exceed this: a larger one is refused as its frames come (the
    // connection is closed, which says why, and opened again), never held in memory whole.
    static constexpr qint64 kMaxMessageBytes = qint64(256) * 1024 * 1024;

    explicit WebSocketService(Scheduler& scheduler, QObject* parent = nullptr);
    ~WebSocketService() override;

    // Returns once the first attempt has succeeded or failed (a failure schedules a retry).
    QCoro::Task<void> connect(std::optional<QString> url, std::optional<QString> cookie);
    // Sends a ping frame on the connection, if there is one, and waits for its pong.
    void send();
    void disconnect();
    void dispose() { disconnect(); }

    bool isConnected() const { return isConnected_; }
    bool isReconnecting() const { return isReconnecting_; }
    bool isManuallyClosed() const { return isManuallyClosed_; }
    int retrySeconds() const { return retrySeconds_; }
    // The cap on a message (kMaxMessageBytes unless set), from the next connection on.
    void setMaxMessageBytes(qint64 bytes) { maxMessageBytes_ = bytes; }
    // A ping went out and its pong has not come yet.
    bool isAwaitingPong() const { return pongTimer_ != nullptr; }
    // The last opening was refused with 401: nothing is retried until the next connect().
    bool isRefused() const { return isRefused_; }

    // Whether an opening's error text says the server answered the upgrade with 401.
    static bool isUnauthorized(const QString& errorText);

signals:
    // The message stream: every received text, in arrival order.
    void message(const QString& text);
    // The server refused the opening with 401; `cookie` is the one the opening carried.
    void refused(const QString& cookie);

private:
    // One opening and the connection it makes; its handlers and its _connect share it.
    struct Attempt {
        bool opening = false;    // the open is in progress
        bool opened = false;     // the connection opened
        bool ended = false;      // listening ended (first error, or closed)
        bool abandoned = false;  // the service dropped the socket: the outcome is nobody's
    };
    QCoro::Task<void> _connect();
    void _retryConnection();
    // Something came from the server: the silence starts again, a pending pong is not needed.
    void _startPing();
    void _pongMissing();
    void log(const QString& line) const;
    void dropChannel();

    Scheduler& scheduler_;
    std::unique_ptr<QWebSocket, void (*)(QWebSocket*)> channel_;
    std::optional<QString> url_;
    std::optional<QString> cookie_;
    bool isConnected_ = false;
    bool isReconnecting_ = false;
    bool isManuallyClosed_ = false;
    bool isRefused_ = false;
    int retrySeconds_ = kFirstRetrySeconds;
    qint64 maxMessageBytes_ = kMaxMessageBytes;
    std::unique_ptr<SchedulerTimer> pingTimer_;
    std::unique_ptr<SchedulerTimer> pongTimer_;
    std::unique_ptr<SchedulerTimer> retryTimer_;
    std::shared_ptr<Attempt> attempt_;
};
