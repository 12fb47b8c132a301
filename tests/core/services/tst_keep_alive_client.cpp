#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/keep_alive_client.h"
#include "test_program.h"

namespace {

// A server on 127.0.0.1 that reads request heads and answers them as the test says, so that
// connections can be kept, closed and cut where a test needs it.
class ScriptedServer : public QObject {
public:
    struct Request {
        QTcpSocket* socket;
        QByteArray head;
    };
    // Called for each request head; by default a 200 with the request's target as its body.
    std::function<void(const Request&)> answer = [](const Request& r) {
        const QByteArray target = r.head.split(' ').value(1);
        r.socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(target.size()) + "\r\n\r\n" + target);
    };
    std::vector<Request> requests;
    int connections = 0;

    ScriptedServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                        const Request request{socket, buffer->left(end + 4)};
                        buffer->remove(0, end + 4);
                        requests.push_back(request);
                        answer(request);
                    }
                });
            }
        });
        QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    QTcpServer server_;
};

}  // namespace

class TestKeepAliveClient : public QObject {
    Q_OBJECT

    using Exchange = KeepAliveClient::Exchange;

private slots:
    void requestsShareAKeptConnection() {
        ScriptedServer server;
        KeepAliveClient client(server.url("/"));
        auto first =
            client.get(server.url("/api/positions?id=1"), {{"Accept", "application/json"}});
        QTRY_VERIFY(first->done);
        auto second = client.get(server.url("/api/positions?id=2"), {});
        QTRY_VERIFY(second->done);
        QCOMPARE(first->response.statusCode, std::optional<int>(200));
        QCOMPARE(first->response.bodyBytes, QByteArray("/api/positions?id=1"));
        QCOMPARE(first->response.header("content-type"), QStringLiteral("text/plain"));
        QCOMPARE(second->response.bodyBytes, QByteArray("/api/positions?id=2"));
        QCOMPARE(server.connections, 1);
        QCOMPARE(client.connectionsOpened(), 1);
        const QByteArray head = server.requests.front().head;
        QVERIFY2(head.startsWith("GET /api/positions?id=1 HTTP/1.1\r\n"), head);
        QVERIFY2(head.contains("\r\nHost: 127.0.0.1:" + QByteArray::number(server.url("/").port())),
                 head);
        QVERIFY2(head.contains("\r\nAccept: application/json\r\n"), head);
    }

    void atMostSixConnectionsTheOthersWait() {
        ScriptedServer server;
        std::vector<ScriptedServer::Request> held;
        auto answer = server.answer;
        server.answer = [&](const ScriptedServer::Request& r) { held.push_back(r); };
        KeepAliveClient client(server.url("/"));
        std::vector<std::shared_ptr<Exchange>> all;
        for (int i = 0; i < 10; ++i)
            all.push_back(client.get(server.url(QStringLiteral("/n%1").arg(i)), {}));
        QTRY_COMPARE(held.size(), std::size_t(KeepAliveClient::kConnections));
        QCOMPARE(server.connections, KeepAliveClient::kConnections);
        server.answer = answer;
        for (const auto& r : held) answer(r);
        for (const auto& exchange : all) QTRY_VERIFY(exchange->done);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(all[std::size_t(i)]->response.bodyBytes, "/n" + QByteArray::number(i));
        QCOMPARE(server.connections, KeepAliveClient::kConnections);
    }

    void aConnectionTheServerClosedIsOpenedAgain() {
        ScriptedServer server;
        auto answer = server.answer;
        // Each answer ends its connection, although it says nothing of it.
        server.answer = [&](const ScriptedServer::Request& r) {
            answer(r);
            r.socket->disconnectFromHost();
        };
        KeepAliveClient client(server.url("/"));
        for (int i = 0; i < 3; ++i) {
            auto exchange = client.get(server.url("/again"), {});
            QTRY_VERIFY(exchange->done);
            QCOMPARE(exchange->response.statusCode, std::optional<int>(200));
        }
        QCOMPARE(server.connections, 3);
    }

    void failuresComeBackWithoutStatus() {
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Request& r) {
            r.socket->write("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nonly part");
            r.socket->disconnectFromHost();
        };
        KeepAliveClient client(server.url("/"));
        auto cut = client.get(server.url("/cut"), {});
        QTRY_VERIFY(cut->done);
        QVERIFY(!cut->response.statusCode);
        QVERIFY(!cut->unsupported);
        QVERIFY(!cut->response.statusText.isEmpty());

        KeepAliveClient nobody(QUrl("http://127.0.0.1:1/"));
        auto refused = nobody.get(QUrl("http://127.0.0.1:1/x"), {});
        QTRY_VERIFY(refused->done);
        QVERIFY(!refused->response.statusCode);
        QVERIFY(!refused->response.statusText.isEmpty());
    }

    void whatItDoesNotReadIsLeftToTheNetworkStack_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("redirect") << QByteArray(
            "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
        QTest::newRow("compressed") << QByteArray(
            "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 2\r\n\r\nzz");
        QTest::newRow("another coding")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n");
        QTest::newRow("not HTTP") << QByteArray("220 smtp ready\r\n\r\n");
    }
    void whatItDoesNotReadIsLeftToTheNetworkStack() {
        QFETCH(QByteArray, reply);
        ScriptedServer server;
        server.answer = [reply](const ScriptedServer::Request& r) { r.socket->write(reply); };
        KeepAliveClient client(server.url("/"));
        auto exchange = client.get(server.url("/x"), {});
        QTRY_VERIFY(exchange->done);
        QVERIFY(exchange->unsupported);
        QCOMPARE(client.connectionCount(), 0);  // that connection is not used again
    }

    void anAbortEndsTheExchangeWhereverItIs() {
        ScriptedServer server;
        server.answer = [](const ScriptedServer::Request&) {};  // never answers
        KeepAliveClient client(server.url("/"));
        std::vector<std::shared_ptr<Exchange>> all;
        for (int i = 0; i < KeepAliveClient::kConnections + 1; ++i)
            all.push_back(client.get(server.url("/hang"), {}));
        QTRY_COMPARE(server.requests.size(), std::size_t(KeepAliveClient::kConnections));
        client.abort(all.back(), QStringLiteral("Cancelled"));   // still queued
        client.abort(all.front(), QStringLiteral("Cancelled"));  // on the wire
        for (const auto& exchange : {all.front(), all.back()}) {
            QVERIFY(exchange->done);
            QVERIFY(!exchange->response.statusCode);
            QCOMPARE(exchange->response.statusText, QStringLiteral("Cancelled"));
        }
        QCOMPARE(client.connectionCount(), KeepAliveClient::kConnections - 1);
        QCOMPARE(server.requests.size(), std::size_t(KeepAliveClient::kConnections));
        for (const auto& exchange : all) client.abort(exchange, QStringLiteral("Cancelled"));
    }

    // Over TLS: a server whose certificate the client trusts is read; one it does not trust
    // is refused, never read past its error. The fixtures are a self-signed pair made for this
    // test alone (127.0.0.1), with no use outside it.
    void tlsPeersAreVerified() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
        QFile certFile(QFINDTESTDATA("fixtures/localhost-cert.pem"));
        QFile keyFile(QFINDTESTDATA("fixtures/localhost-key.pem"));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate certificate(&certFile, QSsl::Pem);
        const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
        QVERIFY(!certificate.isNull() && !key.isNull());
        QSslServer server;
        QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
        serving.setLocalCertificate(certificate);
        serving.setPrivateKey(key);
        serving.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no certificate
        server.setSslConfiguration(serving);
        connect(&server, &QSslServer::pendingConnectionAvailable, this, [&server] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
                });
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        const QUrl url(
            QStringLiteral("https://127.0.0.1:%1/api/positions?id=1").arg(server.serverPort()));
        QVERIFY(KeepAliveClient::serves(url));

        KeepAliveClient untrusting(url);
        auto refused = untrusting.get(url, {});
        QTRY_VERIFY(refused->done);
        QVERIFY(!refused->response.statusCode);
        QVERIFY(!refused->unsupported);
        QVERIFY(refused->response.bodyBytes.isEmpty());
        QVERIFY(!refused->response.statusText.isEmpty());

        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        KeepAliveClient client(url);
        auto answered = client.get(url, {});
        QTRY_VERIFY(answered->done);
        QSslConfiguration::setDefaultConfiguration(before);
        QCOMPARE(answered->response.statusCode, std::optional<int>(200));
        QCOMPARE(answered->response.bodyBytes, QByteArray("secret"));
    }

    void servesPlainHttpAndHttpsOnly() {
        QVERIFY(KeepAliveClient::serves(QUrl("http://127.0.0.1:8082/api/positions?id=1")));
        QVERIFY(!KeepAliveClient::serves(QUrl("ftp://127.0.0.1/x")));
        QVERIFY(!KeepAliveClient::serves(QUrl("http://user:pw@127.0.0.1/x")));
    }
};

VELMO_TEST_GUILESS_MAIN(TestKeepAliveClient)
#include "tst_keep_alive_client.moc"
