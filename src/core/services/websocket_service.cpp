#include "core/services/websocket_service.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QWebSocket>
#include <utility>

namespace {

void deleteLaterSocket(QWebSocket* socket) {
    if (!socket) return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

}  // namespace

WebSocketService::WebSocketService(Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler), channel_(nullptr, &deleteLaterSocket) {}

WebSocketService::~WebSocketService() {
    isManuallyClosed_ = true;
    pingTimer_.reset();
    retryTimer_.reset();
    channel_.reset();
    // A connect still waiting for its attempt, or for the queued resume that the service's
    // end drops, returns now; left waiting, its coroutine (and its callers') would stay
    // suspended for ever. It touches nothing of the service after the wait.
    endWaits(true);
}

void WebSocketService::log(const QString& line) const {
    qInfo().noquote() << QStringLiteral("[WebSocketService] ") + line;
}

QCoro::Task<void> WebSocketService::connect(std::optional<QString> url,
                                            std::optional<QString> cookie) {
    if (isConnected_) {
        log(QStringLiteral("Ya conectado. Se ignora nueva conexión."));
        co_return;
    }
    url_ = std::move(url);
    cookie_ = std::move(cookie);
    isManuallyClosed_ = false;
    co_await _connect();
}

void WebSocketService::dropChannel() {
    channel_.reset();
}

QCoro::Task<void> WebSocketService::_connect() {
    dropChannel();
    // A connect still waiting for the dropped attempt returns: that attempt is over.
    finishAttempt();
    if (!url_ || !cookie_) {
        log(QStringLiteral("Fallo al conectar: ") +
            (!url_ ? QStringLiteral("sin dirección") : QStringLiteral("sin cookie de sesión")));
        isReconnecting_ = false;
        _retryConnection();
        co_return;
    }

    // The state of this attempt's connection, shared by its handlers (they may outlive this
    // coroutine).
    struct Attempt {
        bool opened = false;
        bool ended = false;     // listening ended (first error, or closed)
        bool finished = false;  // the attempt's outcome is known
    };
    auto attempt = std::make_shared<Attempt>();
    channel_.reset(new QWebSocket());
    QWebSocket* socket = channel_.get();

    auto failOpening = [this, attempt](const QString& error) {
        attempt->finished = true;
        log(QStringLiteral("Fallo al conectar: ") + error);
        isReconnecting_ = false;
        _retryConnection();
        finishAttempt();
    };

    QObject::connect(socket, &QWebSocket::connected, this, [this, attempt] {
        attempt->opened = true;
        attempt->finished = true;
        log(QStringLiteral("Conectado correctamente"));
        isConnected_ = true;
        isReconnecting_ = false;
        finishAttempt();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        isReconnecting_ = false;
        retrySeconds_ = kFirstRetrySeconds;
        emit message(text);
        _startPing();
    });
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, socket, attempt, failOpening](QAbstractSocket::SocketError) {
                         if (attempt->ended) return;
                         attempt->ended = true;
                         QObject::disconnect(socket, nullptr, this, nullptr);
                         if (!attempt->opened) {
                             failOpening(socket->errorString());
                             return;
                         }
                         log(QStringLiteral("Error: ") + socket->errorString());
                         isConnected_ = false;
                         _retryConnection();
                     });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket, attempt, failOpening] {
        if (attempt->ended) return;
        attempt->ended = true;
        QObject::disconnect(socket, nullptr, this, nullptr);
        if (!attempt->opened) {
            failOpening(socket->errorString());
            return;
        }
        log(QStringLiteral("Cerrado"));
        isConnected_ = false;
        if (!isManuallyClosed_) _retryConnection();
    });

    QNetworkRequest request{QUrl(*url_)};
    request.setRawHeader("Cookie", cookie_->toUtf8());
    socket->open(request);
    if (!attempt->finished) co_await AttemptAwaiter{this};
}

void WebSocketService::send() {
    if (!channel_ || !isConnected_) return;
    const qint64 sent = channel_->sendTextMessage(QStringLiteral("ping"));
    if (sent < 0) {
        qInfo().noquote() << QStringLiteral("Error al enviar: ") + channel_->errorString();
        _retryConnection();
    }
}

void WebSocketService::_startPing() {
    pingTimer_ = scheduler_.periodic(kPingInterval, [this] {
        send();
        log(QStringLiteral("Ping enviado"));
    });
}

void WebSocketService::_retryConnection() {
    if (isReconnecting_ || isManuallyClosed_) return;
    isReconnecting_ = true;
    pingTimer_.reset();
    log(QStringLiteral("Intentando reconectar en %1 segundos...").arg(retrySeconds_));
    retryTimer_ = scheduler_.singleShot(std::chrono::seconds(retrySeconds_), [this] {
        if (isManuallyClosed_) return;
        retrySeconds_ = std::clamp(retrySeconds_ + 5, kFirstRetrySeconds, kMaxRetrySeconds);
        _connect();
    });
}

void WebSocketService::disconnect() {
    isConnected_ = false;
    isManuallyClosed_ = true;
    pingTimer_.reset();
    retryTimer_.reset();
    if (channel_) channel_->close();
    // Closing a socket that is still connecting may end nothing: the waiting connect returns.
    endWaits(false);
}

void WebSocketService::finishAttempt() {
    if (!attemptWaiter_) return;
    // Resumed from the event loop, exactly once: this runs inside the socket's own signal. A
    // later attempt may start and wait before that, so the call resumes this one's waiter.
    const std::coroutine_handle<> waiter = std::exchange(attemptWaiter_, nullptr);
    finishedWaiters_.push_back(waiter);
    QMetaObject::invokeMethod(
        this,
        [this, waiter] {
            if (std::erase(finishedWaiters_, waiter)) waiter.resume();
        },
        Qt::QueuedConnection);
}

void WebSocketService::endWaits(bool finishedToo) {
    std::vector<std::coroutine_handle<>> waiters;
    if (finishedToo) waiters = std::exchange(finishedWaiters_, {});
    if (attemptWaiter_) waiters.push_back(std::exchange(attemptWaiter_, nullptr));
    for (const auto waiter : waiters) waiter.resume();
}
