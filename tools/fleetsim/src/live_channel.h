#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <string>

class QHttpServer;
class QWebSocket;
class SimClock;
class Simulator;
class Store;

// The WebSocket side of /api/socket, as a tracking server runs it: accepts upgraded
// connections that carry a valid session cookie, sends each exactly one first message with
// the last position of every device of its account ({"positions":[...]}), then every record of
// the account as a message of its own. Every 55 s it sends "{}" to keep a connection alive;
// a connection that carried nothing else for 5 minutes (nothing received from the client,
// no record sent to it) is closed. What a client sends must be JSON: every other text is
// logged as the parse error it is, with its trace, and counted.
class LiveChannel : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kKeepAliveMs = 55 * 1000;
    static constexpr std::int64_t kIdleMs = 5 * 60 * 1000;

    // `snapshot`: a new connection first gets the last position of every device.
    LiveChannel(Store& store, Simulator& simulator, const SimClock& clock, bool snapshot = true,
                QObject* parent = nullptr);

    void attach(QHttpServer& server);
    void send(int userId, const std::string& message);
    // Sends the same text to every connection (used to inject a malformed message).
    void sendToAll(const QString& text);
    void dropAll();
    // Sends the keep-alives due by nowMs and closes the connections idle since kIdleMs.
    void check(std::int64_t nowMs);

    int connectionCount() const { return static_cast<int>(m_sockets.size()); }
    std::uint64_t messagesSent() const { return m_messagesSent; }
    std::uint64_t bytesSent() const { return m_bytesSent; }
    std::uint64_t keepAlivesSent() const { return m_keepAlivesSent; }
    std::uint64_t idleClosed() const { return m_idleClosed; }
    // Texts received from clients that were not JSON.
    std::uint64_t nonJsonMessages() const { return m_nonJsonMessages; }

private:
    struct Connection {
        int userId = 0;
        // The last frame received from the client, and the last record sent to it.
        std::int64_t heardMs = 0;
        std::int64_t recordMs = 0;
        std::int64_t nextKeepAliveMs = 0;
    };

    void accept(QWebSocket* socket);
    void received(QWebSocket* socket, const QString& text);
    void heard(QWebSocket* socket);

    Store& m_store;
    Simulator& m_simulator;
    const SimClock& m_clock;
    bool m_snapshot = true;
    QHttpServer* m_server = nullptr;
    std::multimap<int, QWebSocket*> m_byUser;
    std::map<QWebSocket*, Connection> m_sockets;
    std::uint64_t m_messagesSent = 0;
    std::uint64_t m_bytesSent = 0;
    std::uint64_t m_keepAlivesSent = 0;
    std::uint64_t m_idleClosed = 0;
    std::uint64_t m_nonJsonMessages = 0;
};
