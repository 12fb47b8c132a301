#include "live_channel.h"

#include <QAbstractSocket>
#include <QHttpServer>
#include <QWebSocket>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "sim_clock.h"
#include "simulator.h"
#include "store.h"

LiveChannel::LiveChannel(Store& store, Simulator& simulator, const SimClock& clock, bool snapshot,
                         QObject* parent)
    : QObject(parent),
      m_store(store),
      m_simulator(simulator),
      m_clock(clock),
      m_snapshot(snapshot) {}

void LiveChannel::attach(QHttpServer& server) {
    m_server = &server;
    connect(&server, &QHttpServer::newWebSocketConnection, this, [this] {
        // One signal may find several connections waiting, so the queue is emptied. release()
        // gives up ownership, which accept() passes to this object as parent.
        while (m_server->hasPendingWebSocketConnections()) {
            accept(m_server->nextPendingWebSocketConnection().release());
        }
    });
}

void LiveChannel::accept(QWebSocket* socket) {
    socket->setParent(this);
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    const QNetworkRequest request = socket->request();
    std::string cookie;
    for (const QByteArray& name : request.rawHeaderList()) {
        if (name.compare("cookie", Qt::CaseInsensitive) == 0) {
            cookie += (cookie.empty() ? "" : "; ") + request.rawHeader(name).toStdString();
        }
    }
    const auto userId = m_store.sessionUser(cookie);
    if (!userId) {
        // The upgrade route has already answered 401; this closes what is left.
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
        return;
    }
    const std::int64_t now = m_clock.now();
    m_sockets[socket] = Connection{*userId, now, now, now + kKeepAliveMs};
    m_byUser.emplace(*userId, socket);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        const auto found = m_sockets.find(socket);
        if (found == m_sockets.end()) {
            return;
        }
        const auto range = m_byUser.equal_range(found->second.userId);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == socket) {
                m_byUser.erase(it);
                break;
            }
        }
        m_sockets.erase(found);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { received(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] { heard(socket); });
    connect(socket, &QWebSocket::pong, this, [this, socket] { heard(socket); });
    // A client's ping frames are answered by the socket itself, without a signal: the bytes
    // arriving on its connection say that the client is there. The connection is the server's
    // TCP socket with the same peer (the upgrade keeps it where the HTTP server made it).
    for (QAbstractSocket* transport : m_server->findChildren<QAbstractSocket*>()) {
        if (transport->peerPort() == socket->peerPort() &&
            transport->peerAddress() == socket->peerAddress()) {
            connect(transport, &QIODevice::readyRead, socket, [this, socket] { heard(socket); });
            break;
        }
    }
    if (!m_snapshot) {
        return;
    }
    const QString snapshot = QString::fromStdString(m_simulator.snapshot(*userId));
    socket->sendTextMessage(snapshot);
    ++m_messagesSent;
    m_bytesSent += static_cast<std::uint64_t>(snapshot.size());
}

void LiveChannel::heard(QWebSocket* socket) {
    const auto found = m_sockets.find(socket);
    if (found != m_sockets.end()) found->second.heardMs = m_clock.now();
}

void LiveChannel::received(QWebSocket* socket, const QString& text) {
    heard(socket);
    if (nlohmann::json::accept(text.toStdString())) {
        return;  // nothing a client sends is acted on
    }
    ++m_nonJsonMessages;
    // What a tracking server's log shows for each such message.
    std::fprintf(stderr,
                 "fleetsim: live channel: message is not JSON (%lld characters): "
                 "parse error at line 1, column 1\n"
                 "    at LiveChannel.received(live_channel.cpp)\n"
                 "    at WebSocket.onText(websocket)\n"
                 "    at Connection.read(connection)\n",
                 static_cast<long long>(text.size()));
}

void LiveChannel::send(int userId, const std::string& message) {
    const auto range = m_byUser.equal_range(userId);
    if (range.first == range.second) {
        return;
    }
    const QString text = QString::fromStdString(message);
    const std::int64_t now = m_clock.now();
    for (auto it = range.first; it != range.second; ++it) {
        it->second->sendTextMessage(text);
        m_sockets[it->second].recordMs = now;
        ++m_messagesSent;
        m_bytesSent += message.size();
    }
}

void LiveChannel::check(std::int64_t nowMs) {
    std::vector<QWebSocket*> idle;
    for (auto& [socket, connection] : m_sockets) {
        const std::int64_t idleAt = std::max(connection.heardMs, connection.recordMs) + kIdleMs;
        while (connection.nextKeepAliveMs <= nowMs && connection.nextKeepAliveMs < idleAt) {
            socket->sendTextMessage(QStringLiteral("{}"));
            ++m_messagesSent;
            m_bytesSent += 2;
            ++m_keepAlivesSent;
            connection.nextKeepAliveMs += kKeepAliveMs;
        }
        if (idleAt <= nowMs) idle.push_back(socket);
    }
    for (QWebSocket* socket : idle) {
        ++m_idleClosed;
        m_sockets.erase(socket);
        for (auto it = m_byUser.begin(); it != m_byUser.end(); ++it) {
            if (it->second == socket) {
                m_byUser.erase(it);
                break;
            }
        }
        socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Idle timeout"));
    }
}

void LiveChannel::sendToAll(const QString& text) {
    for (const auto& [socket, connection] : m_sockets) {
        socket->sendTextMessage(text);
        ++m_messagesSent;
    }
}

void LiveChannel::dropAll() {
    std::vector<QWebSocket*> sockets;
    for (const auto& [socket, connection] : m_sockets) sockets.push_back(socket);
    for (QWebSocket* socket : sockets) socket->abort();
}
