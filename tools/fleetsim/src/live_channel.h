#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

class QHttpServer;
class QWebSocket;
class Simulator;
class Store;

// The WebSocket side of /api/socket: accepts upgraded connections that carry a valid
// session cookie, sends each the current positions, then every message of its account.
// What clients send ("ping") is read and ignored.
class LiveChannel : public QObject {
    Q_OBJECT

public:
    // `snapshot`: a new connection first gets the last position of every device.
    LiveChannel(Store& store, Simulator& simulator, bool snapshot = true,
                QObject* parent = nullptr);

    void attach(QHttpServer& server);
    void send(int userId, const std::string& message);
    // Sends the same text to every connection (used to inject a malformed message).
    void sendToAll(const QString& text);
    void dropAll();

    int connectionCount() const { return static_cast<int>(m_sockets.size()); }
    std::uint64_t messagesSent() const { return m_messagesSent; }
    std::uint64_t bytesSent() const { return m_bytesSent; }

private:
    void accept(QWebSocket* socket);

    Store& m_store;
    Simulator& m_simulator;
    bool m_snapshot = true;
    QHttpServer* m_server = nullptr;
    std::multimap<int, QWebSocket*> m_byUser;
    std::map<QWebSocket*, int> m_sockets;
    std::uint64_t m_messagesSent = 0;
    std::uint64_t m_bytesSent = 0;
};
