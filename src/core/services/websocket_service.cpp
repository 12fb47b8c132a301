#include "core/services/websocket_service.h"

#include <qcoro/qcorowebsocket.h>
#include <QDebug>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QWebSocket>
#include <utility>

namespace {

// The server's keep-alive: an empty JSON object, blanks around or inside allowed.
bool isKeepAlive(const QString& text) {
    if (text.size() > 64) return false;
    QString bare;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') bare += c;
    return bare == QLatin1String("{}");
}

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
    pongTimer_.reset();
    retryTimer_.reset();
    dropChannel();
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
    isRefused_ = false;
    co_await _connect();
}

void WebSocketService::dropChannel() {
    if (!channel_) return;
    QWebSocket* socket = channel_.get();
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (auto attempt = std::exchange(attempt_, nullptr)) {
        attempt->abandoned = true;
        // A pending open waits for the socket to connect or to report an error; the error
        // ends it, so that its coroutine finishes instead of waiting on a deleted socket.
        if (attempt->opening) Q_EMIT socket->error(QAbstractSocket::OperationError);
    }
    channel_.reset();
}

QCoro::Task<void> WebSocketService::_connect() {
    dropChannel();
    if (!url_ || !cookie_) {
        log(QStringLiteral("Fallo al conectar: ") +
            (!url_ ? QStringLiteral("sin dirección") : QStringLiteral("sin cookie de sesión")));
        isReconnecting_ = false;
        _retryConnection();
        co_return;
    }

    auto attempt = std::make_shared<Attempt>();
    attempt_ = attempt;
    channel_.reset(new QWebSocket());
    QWebSocket* socket = channel_.get();
    socket->setMaxAllowedIncomingMessageSize(quint64(maxMessageBytes_));
    socket->setMaxAllowedIncomingFrameSize(quint64(maxMessageBytes_));

    // Every handler is attached before the opening: a server may send its first message
    // together with the handshake, before the open's awaiter resumes.
    QObject::connect(socket, &QWebSocket::connected, this, [this, attempt] {
        attempt->opened = true;
        log(QStringLiteral("Conectado correctamente"));
        isConnected_ = true;
        isReconnecting_ = false;
        _startPing();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& text) {
        isReconnecting_ = false;
        retrySeconds_ = kFirstRetrySeconds;
        _startPing();
        if (!isKeepAlive(text)) emit message(text);
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this] { _startPing(); });
    // A failed opening is the open's outcome, handled below; these handle a lost connection.
    QObject::connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
                     [this, socket, attempt](QAbstractSocket::SocketError) {
                         if (!attempt->opened || attempt->ended) return;
                         attempt->ended = true;
                         QObject::disconnect(socket, nullptr, this, nullptr);
                         log(QStringLiteral("Error: ") + socket->errorString());
                         isConnected_ = false;
                         _retryConnection();
                     });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket, attempt] {
        if (!attempt->opened) {
            // Closed during the handshake: reported as an error, which ends the open.
            if (attempt->opening) Q_EMIT socket->error(socket->error());
            return;
        }
        if (attempt->ended) return;
        attempt->ended = true;
        QObject::disconnect(socket, nullptr, this, nullptr);
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            log(QStringLiteral("Mensaje rechazado: supera el tamaño permitido (%1 MiB)")
                    .arg(maxMessageBytes_ / (1024 * 1024.0)));
        log(QStringLiteral("Cerrado"));
        isConnected_ = false;
        if (!isManuallyClosed_) _retryConnection();
    });

    QNetworkRequest request{QUrl(*url_)};
    request.setRawHeader("Cookie", cookie_->toUtf8());
    request.setRawHeader("User-Agent", QByteArrayLiteral("Velmo/" VELMO_VERSION));
    attempt->opening = true;
    const bool opened = co_await qCoro(socket).open(request);
    attempt->opening = false;
    // The service dropped this socket meanwhile (closed, replaced or destroyed): nothing here
    // is this attempt's any more.
    if (attempt->abandoned) co_return;
    if (opened || attempt->opened) co_return;
    attempt->ended = true;
    QObject::disconnect(socket, nullptr, this, nullptr);
    const QString error = socket->errorString();
    log(QStringLiteral("Fallo al conectar: ") + error);
    isReconnecting_ = false;
    if (isUnauthorized(error)) {
        // The session is gone: retrying with the same cookie cannot open the channel.
        log(QStringLiteral("Sesión rechazada (401): no se reintenta"));
        isRefused_ = true;
        emit refused(cookie_.value_or(QString()));
        co_return;
    }
    _retryConnection();
}

bool WebSocketService::isUnauthorized(const QString& errorText) {
    static const QRegularExpression status(QStringLiteral("\\b401\\b"));
    return status.match(errorText).hasMatch();
}

void WebSocketService::send() {
    if (!channel_ || !isConnected_) return;
    channel_->ping();
    if (!pongTimer_) pongTimer_ = scheduler_.singleShot(kPongTimeout, [this] { _pongMissing(); });
}

void WebSocketService::_startPing() {
    pongTimer_.reset();
    pingTimer_ = scheduler_.singleShot(kPingInterval, [this] {
        send();
        log(QStringLiteral("Ping enviado"));
    });
}

void WebSocketService::_pongMissing() {
    pongTimer_.reset();
    if (!channel_ || !isConnected_) return;
    // A link that stopped answering (a network gone without a word) closes no socket: it is
    // dropped here, and reconnected like any lost connection.
    log(QStringLiteral("Sin respuesta al ping en %1 segundos: conexión perdida")
            .arg(kPongTimeout.count()));
    isConnected_ = false;
    dropChannel();
    _retryConnection();
}

void WebSocketService::_retryConnection() {
    if (isReconnecting_ || isManuallyClosed_) return;
    isReconnecting_ = true;
    pingTimer_.reset();
    pongTimer_.reset();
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
    pongTimer_.reset();
    retryTimer_.reset();
    if (!channel_) return;
    // A connection still opening is dropped at once; an open one closes (and says so).
    if (attempt_ && !attempt_->opened)
        dropChannel();
    else
        channel_->close();
}
