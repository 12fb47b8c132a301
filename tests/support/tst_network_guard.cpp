// The network guard every test carries: loopback names resolve, names under ".invalid" are
// "no such host" without a lookup, and any other name is refused at once and kept.
#include <netdb.h>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>
#include <memory>

#include "network_guard.h"
#include "test_program.h"

class TestNetworkGuard : public QObject {
    Q_OBJECT

private slots:
    void onlyLoopbackNamesAreLookedUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QString>("refusedAs");  // empty: not refused
        QTest::newRow("localhost") << "localhost" << true << "";
        QTest::newRow("localhost, any case, final dot") << "LocalHost." << true << "";
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true << "";
        // The second loopback host of the redirect tests (the whole of 127/8 is loopback).
        QTest::newRow("IPv4 loopback, another host") << "127.0.0.2" << true << "";
        QTest::newRow("IPv6 loopback") << "::1" << true << "";
        QTest::newRow("a name that never exists") << "velmo-no-such-host.invalid" << false << "";
        QTest::newRow("public tile server")
            << "tile.openstreetmap.org" << false << "tile.openstreetmap.org";
        QTest::newRow("public name, any case")
            << "Tile.OpenStreetMap.ORG." << false << "tile.openstreetmap.org";
        QTest::newRow("public address") << "192.0.2.7" << false << "192.0.2.7";
    }

    void onlyLoopbackNamesAreLookedUp() {
        QFETCH(QString, name);
        QFETCH(bool, resolves);
        QFETCH(QString, refusedAs);
        NetworkGuard::ExpectedRefusals expected;
        const qsizetype before = NetworkGuard::refusedNames().size();
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = ::getaddrinfo(name.toUtf8().constData(), "80", &hints, &found);
        if (found) freeaddrinfo(found);
        QCOMPARE(rc == 0, resolves);
        if (!resolves) QCOMPARE(rc, EAI_NONAME);
        const QStringList refused = NetworkGuard::refusedNames().mid(before);
        QCOMPARE(refused, refusedAs.isEmpty() ? QStringList() : QStringList{refusedAs});
    }

    // What the map's tile cache and the API service do: a request to a public host fails as
    // "host not found" without a lookup, and the name is kept.
    void aRequestToAPublicHostFailsAtOnceAndIsKept() {
        NetworkGuard::ExpectedRefusals expected;
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl("https://tile.openstreetmap.org/3/4/2.png"))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::HostNotFoundError);
        QCOMPARE(NetworkGuard::refusedNames().last(), QStringLiteral("tile.openstreetmap.org"));
    }
};

VELMO_TEST_MAIN(TestNetworkGuard)
#include "tst_network_guard.moc"
