#include "live_channel.h"

#include <QHttpServer>
#include <QWebSocket>

#include "simulator.h"
#include "store.h"

LiveChannel::LiveChannel(Store& store, Simulator& simulator, bool snapshot, QObject* parent)
    : QObject(parent), m_store(store), m_simulator(simulator), m_snapshot(snapshot) {}

void LiveChannel::attach(QHttpServer& server) {
    m_server = &server;
    connect(&server, &QHttpServer::newWebSocketConnection, this, [this] {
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
    m_sockets[socket] = *userId;
    m_byUser.emplace(*userId, socket);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        const auto found = m_sockets.find(socket);
        if (found == m_sockets.end()) {
            return;
        }
        const auto range = m_byUser.equal_range(found->second);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == socket) {
                m_byUser.erase(it);
                break;
            }
        }
        m_sockets.erase(found);
    });
    // Pings and anything else a client sends are ignored.
    connect(socket, &QWebSocket::textMessageReceived, this, [](const QString&) {});
    if (!m_snapshot) {
        return;
    }
    const QString snapshot = QString::fromStdString(m_simulator.snapshot(*userId));
    socket->sendTextMessage(snapshot);
    ++m_messagesSent;
    m_bytesSent += static_cast<std::uint64_t>(snapshot.size());
}

void LiveChannel::send(int userId, const std::string& message) {
    const auto range = m_byUser.equal_range(userId);
    if (range.first == range.second) {
        return;
    }
    const QString text = QString::fromStdString(message);
    for (auto it = range.first; it != range.second; ++it) {
        it->second->sendTextMessage(text);
        ++m_messagesSent;
        m_bytesSent += message.size();
    }
}

void LiveChannel::sendToAll(const QString& text) {
    for (const auto& [socket, userId] : m_sockets) {
        socket->sendTextMessage(text);
        ++m_messagesSent;
    }
}

void LiveChannel::dropAll() {
    const auto sockets = m_sockets;
    for (const auto& [socket, userId] : sockets) {
        socket->abort();
    }
}
