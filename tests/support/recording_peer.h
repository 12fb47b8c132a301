#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <functional>
#include <vector>

// A peer on a loopback address that records what reaches it: the connections, the bytes, the
// requests; `onRequest` answers each request as it likes (nothing by default).
class RecordingPeer : public QObject {
public:
    RecordingPeer(const QHostAddress& address, quint16 port) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                sockets_.push_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                    const QByteArray bytes = socket->readAll();
                    received += bytes;
                    if (bytes.contains("\r\n\r\n")) {
                        ++requests;
                        if (onRequest) onRequest(socket);
                    }
                });
            }
        });
        server_.listen(address, port);
    }
    bool isListening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString address() const { return server_.serverAddress().toString(); }
    // Writes to every open connection; false when none is open.
    bool writeToAll(const QByteArray& bytes) {
        bool wrote = false;
        for (const auto& socket : sockets_) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(bytes);
                wrote = true;
            }
        }
        return wrote;
    }
    bool allClosed() const {
        return std::none_of(sockets_.begin(), sockets_.end(), [](const QPointer<QTcpSocket>& s) {
            return s && s->state() == QAbstractSocket::ConnectedState;
        });
    }

    int connections = 0;
    int requests = 0;
    QByteArray received;
    std::function<void(QTcpSocket*)> onRequest;

private:
    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
};
