#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <memory>
#include <vector>

class QTcpSocket;

// A TCP relay on 127.0.0.1 between a client and a server, for tests of links that go silent:
// it forwards every byte both ways until `cut()`, after which the connections it had hold what
// arrives and forward nothing, without closing either side (a link whose network is gone
// without a word, as a suspended laptop or a dropped route leaves it); connections made after
// the cut are forwarded again. It counts what the clients sent.
//
//   TcpRelay relay(fleetsimPort);
//   relay.url("ws")   // ws://127.0.0.1:RELAYPORT, to give the client instead of the server
class TcpRelay : public QObject {
    Q_OBJECT
public:
    explicit TcpRelay(quint16 targetPort, QObject* parent = nullptr);
    ~TcpRelay() override;

    quint16 port() const { return server_.serverPort(); }
    // scheme://127.0.0.1:PORT, the relay's own address.
    QString url(const QString& scheme) const;
    void cut();
    // Bytes the clients sent towards the server so far (counted also after the cut), and
    // the first byte of each chunk read from them.
    qint64 clientBytes() const { return clientBytes_; }
    const QByteArray& clientChunkStarts() const { return clientChunkStarts_; }
    // Bytes forwarded from the server to the clients.
    qint64 serverBytes() const { return serverBytes_; }
    int connections() const { return int(pairs_.size()); }

private:
    struct Pair {
        QTcpSocket* client;
        QTcpSocket* server;
        bool cut = false;
        qint64 held = 0;  // bytes left unread since the cut
    };
    void accept();

    quint16 targetPort_;
    QTcpServer server_;
    std::vector<std::shared_ptr<Pair>> pairs_;
    qint64 clientBytes_ = 0;
    qint64 serverBytes_ = 0;
    QByteArray clientChunkStarts_;
};
