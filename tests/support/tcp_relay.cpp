#include "tcp_relay.h"

#include <QTcpSocket>

TcpRelay::TcpRelay(quint16 targetPort, QObject* parent) : QObject(parent), targetPort_(targetPort) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, &TcpRelay::accept);
}

TcpRelay::~TcpRelay() {
    for (const auto& pair : pairs_) {
        pair->client->disconnect(this);
        pair->server->disconnect(this);
        pair->client->abort();
        pair->server->abort();
    }
}

QString TcpRelay::url(const QString& scheme) const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port());
}

void TcpRelay::cut() {
    for (const auto& pair : pairs_) pair->cut = true;
}

void TcpRelay::accept() {
    while (QTcpSocket* client = server_.nextPendingConnection()) {
        client->setParent(this);
        auto* upstream = new QTcpSocket(this);
        upstream->connectToHost(QHostAddress::LocalHost, targetPort_);
        auto pair = std::make_shared<Pair>(Pair{client, upstream});
        pairs_.push_back(pair);
        // Bytes sent before the upstream connected wait in its write buffer. A cut pair
        // leaves what arrives unread in the sockets' buffers.
        connect(client, &QTcpSocket::readyRead, this, [this, pair] {
            if (pair->cut) {
                clientBytes_ += pair->client->bytesAvailable() - pair->held;
                pair->held = pair->client->bytesAvailable();
                return;
            }
            const QByteArray bytes = pair->client->readAll();
            clientBytes_ += bytes.size();
            if (!bytes.isEmpty()) clientChunkStarts_ += bytes.front();
            pair->server->write(bytes);
        });
        connect(upstream, &QTcpSocket::readyRead, this, [this, pair] {
            if (pair->cut) return;
            const QByteArray bytes = pair->server->readAll();
            serverBytes_ += bytes.size();
            pair->client->write(bytes);
        });
        connect(client, &QTcpSocket::disconnected, this, [pair] {
            if (!pair->cut) pair->server->disconnectFromHost();
        });
        connect(upstream, &QTcpSocket::disconnected, this, [pair] {
            if (!pair->cut) pair->client->disconnectFromHost();
        });
    }
}
