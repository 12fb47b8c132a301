/*
 * Runs ServerProbe against real sockets on the loopback and checks the Outcome it reports: whether
 * the server was reached, the HTTP status and a message in Spanish for the user. Each test
 * connects to finished before calling start(), then lets the event loop run until an outcome has
 * arrived. The network runs in real time, but the probe's own limit runs on scheduler_, which
 * moves only when a test advances it. So a slow machine cannot set off the 10 s limit by accident.
 */
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "base/manual_scheduler.h"
#include "core/services/server_probe.h"
#include "fleetsim_process.h"
#include "test_program.h"

using namespace std::chrono_literals;

// "Probar conexión" against real servers on the loopback: fleetsim answers, a closed port
// refuses, a TLS server with a self-signed certificate is refused with that reason, and a
// server that never answers is given up after 10 s of the scheduler's time.
class TestServerProbe : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // A member, so it outlives the probes that the tests create; a timer left behind by a
    // destroyed probe would still go off here.
    ManualScheduler scheduler_;

    std::optional<ServerProbe::Outcome> run(ServerProbe& probe, const QString& address) {
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(address);
        return outcome;
    }

    // A port that nobody listens on: bound, noted and closed again.
    static quint16 closedPort() {
        // Listening without a port number lets the system choose a free one. The 0 returned on
        // failure is no usable port, and the caller checks for it.
        QTcpServer s;
        if (!s.listen(QHostAddress::LocalHost)) return 0;
        const quint16 port = s.serverPort();
        s.close();
        return port;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void fleetsimIsReachedWithoutACookie() {
        FleetsimProcess server;
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        ServerProbe probe(scheduler_);
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(server.baseUrl().toString(QUrl::StripTrailingSlash));
        // This limit is real time, unlike the probe's own.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QVERIFY2(outcome->reached, qPrintable(outcome->message));
        // No session without a cookie: the server says so, and that is an answer.
        QCOMPARE(outcome->status, 404);
        QVERIFY(outcome->message.contains("HTTP 404"));
        QVERIFY(!probe.isRunning());
    }

    void anyHttpStatusMeansReached() {
        // A bare HTTP server answering 401 on any path: reached.
        QTcpServer http;
        QVERIFY(http.listen(QHostAddress::LocalHost));
        QByteArray request;
        connect(&http, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* s = http.nextPendingConnection();
            // TCP may deliver the request in pieces, so they are gathered until the blank line
            // that ends the headers; answering sooner could leave the test with half a request
            // line. The socket is the context of the connection, which ends with it.
            connect(s, &QTcpSocket::readyRead, s, [s, &request] {
                request += s->readAll();
                if (!request.contains("\r\n\r\n")) return;
                s->write(
                    "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n"
                    "Connection: close\r\n\r\n");
                s->disconnectFromHost();
            });
        });
        ServerProbe probe(scheduler_);
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(QStringLiteral("http://127.0.0.1:%1/rastreo").arg(http.serverPort()));
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(outcome->reached);
        QCOMPARE(outcome->status, 401);
        // The path of the address is kept as a prefix: /rastreo gives /rastreo/api/session, not
        // /api/session.
        QVERIFY2(request.startsWith("GET /rastreo/api/session HTTP/1.1\r\n"), request.constData());
        // Header names ignore case, hence toLower(). The line break in front makes sure that only
        // a header name at the start of a line matches.
        QVERIFY(!request.toLower().contains("\r\ncookie:"));
    }

    void aClosedPortIsRefused() {
        const quint16 port = closedPort();
        // Fails here if no port could be found, before the probe is given an address with port 0.
        QVERIFY(port != 0);
        ServerProbe probe(scheduler_);
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->reached);
        QVERIFY2(outcome->message.startsWith("Conexión rechazada"), qPrintable(outcome->message));
    }

    void aSelfSignedCertificateIsRefusedWithItsReason() {
        if (!QSslSocket::supportsSsl()) QSKIP("no TLS backend");
        // A certificate made now, for localhost, signed by itself.
        const QString key = dir_.filePath("key.pem"), cert = dir_.filePath("cert.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                  "-out", cert, "-days", "2", "-subj", "/CN=localhost", "-addext",
                                  "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // Also false when openssl cannot be started, so the test needs the program on the path.
        QVERIFY(openssl.waitForFinished(30000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile keyFile(key), certFile(cert);
        QVERIFY(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The algorithm has to be given to QSslKey and must match the rsa:2048 requested above.
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        tls.setLocalCertificate(QSslCertificate(certFile.readAll()));
        QSslServer server;
        server.setSslConfiguration(tls);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        bool handshakeDone = false;
        // A connection is handed over only once its handshake succeeded.
        connect(&server, &QSslServer::newConnection, this, [&] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                handshakeDone = true;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
            }
        });

        ServerProbe probe(scheduler_);
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(QStringLiteral("https://localhost:%1").arg(server.serverPort()));
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QVERIFY(!outcome->reached);
        QVERIFY2(outcome->message.contains("autofirmado"), qPrintable(outcome->message));
        QVERIFY2(outcome->message.contains("TLS"), qPrintable(outcome->message));
        // Refusing the certificate must happen during the handshake. If the probe accepted it
        // first and complained later, the server would have been handed the connection and this
        // flag would be set.
        QVERIFY(!handshakeDone);  // never accepted: no request went over it
    }

    void tlsReasonsAreNamed_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("expired") << int(QSslError::CertificateExpired) << "caducó";
        QTest::newRow("self-signed") << int(QSslError::SelfSignedCertificate) << "autofirmado";
        // The reason quotes the host passed to describeTlsErrors(), so the user sees which name
        // the certificate failed to cover.
        QTest::newRow("wrong name")
            << int(QSslError::HostNameMismatch) << "no es para el nombre «rastreo.ejemplo.com»";
        QTest::newRow("unknown issuer")
            << int(QSslError::UnableToGetLocalIssuerCertificate) << "autoridad no reconocida";
    }
    void tlsReasonsAreNamed() {
        QFETCH(int, error);
        QFETCH(QString, reason);
        // The error travels through the data table as an int and is turned back into the enum
        // here.
        const QString text = ServerProbe::describeTlsErrors({QSslError(QSslError::SslError(error))},
                                                            "rastreo.ejemplo.com");
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    void noAnswerWithinTenSecondsEndsTheProbe() {
        // Accepts the connection and never answers.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        ServerProbe probe(scheduler_);
        std::optional<ServerProbe::Outcome> outcome;
        connect(&probe, &ServerProbe::finished, this,
                [&outcome](const ServerProbe::Outcome& o) { outcome = o; });
        probe.start(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        // Waits until the connection has reached the server, so that the time spent below is spent
        // waiting for an answer and not for the connection.
        QTRY_VERIFY(silent.hasPendingConnections());
        scheduler_.advance(9999ms);
        // Lets an outcome reported too early come through before the check that there is none at
        // 9999 ms.
        QCoreApplication::processEvents();
        QVERIFY(!outcome.has_value());
        // Completes exactly 10000 ms since start(). Time that other tests may have added to the
        // shared scheduler does not count, as the limit runs from the start of the probe.
        scheduler_.advance(1ms);
        QTRY_VERIFY(outcome.has_value());
        QVERIFY(!outcome->reached);
        QCOMPARE(outcome->message, QString("El servidor no respondió en 10 s"));
    }

    void aDestroyedProbeReportsNothing() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        int reports = 0;
        {
            ServerProbe probe(scheduler_);
            connect(&probe, &ServerProbe::finished, this, [&reports] { ++reports; });
            // The probe goes out of scope right after this, with its request still open and its
            // limit still running.
            probe.start(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        }
        // Twice the probe's limit: a timer that survived the destructor would go off now and reach
        // for an object that is gone.
        scheduler_.advance(20s);
        QCoreApplication::processEvents();
        QCOMPARE(reports, 0);
    }
};

VELMO_TEST_GUILESS_MAIN(TestServerProbe)
#include "tst_server_probe.moc"
