#include <QHttpServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "map/internal/tile_cache.h"
#include "map/internal/tile_reply.h"

namespace {

// A tile server on 127.0.0.1 whose answer the test sets: a status, and a body that names how
// many requests it has served.
struct TileServer {
    QHttpServer http;
    int port = 0;
    int hits = 0;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;

    TileServer() {
        http.route("/tile/<arg>", [this](int n) {
            ++hits;
            if (status != QHttpServerResponder::StatusCode::Ok) return QHttpServerResponse(status);
            return QHttpServerResponse(
                QByteArrayLiteral("image/png"),
                QByteArray("tile ") + QByteArray::number(n) + " #" + QByteArray::number(hits));
        });
        port = http.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(int n) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/tile/%2").arg(port).arg(n));
    }
    void stop() {
        for (auto* s : http.servers()) s->close();
    }
};

struct Result {
    bool ok;
    QByteArray data;
    int status;
    bool fromCache;
};

Result fetch(TileCache& cache, const QUrl& url) {
    std::unique_ptr<TileReply> reply(cache.get(url));
    if (!reply->isFinished()) {
        QSignalSpy done(reply.get(), &TileReply::finished);
        if (!done.wait(10000)) return {false, "timeout", -1, false};
    }
    return {reply->isOk(), reply->data(), reply->httpStatus(), reply->fromCache()};
}

constexpr qint64 kDay = 24 * 3600;

}  // namespace

class TestTileCache : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    qint64 now_ = 1'700'000'000;
    std::unique_ptr<TileCache> open() {
        return std::make_unique<TileCache>(dir_.path(), [this] { return now_; });
    }

private slots:
    void init() {
        now_ = 1'700'000'000;
        QFile::remove(dir_.filePath(QString::fromLatin1(TileCache::kFileName)));
    }

    void aStoredTileIsServedWithoutNetworkFor30Days() {
        TileServer server;
        auto cache = open();
        const Result first = fetch(*cache, server.url(1));
        QVERIFY(first.ok);
        QVERIFY(!first.fromCache);
        QCOMPARE(first.data, QByteArray("tile 1 #1"));
        server.stop();
        now_ += 30 * kDay - 1;
        const Result again = fetch(*cache, server.url(1));
        QVERIFY(again.ok);
        QVERIFY(again.fromCache);
        QCOMPARE(again.data, QByteArray("tile 1 #1"));
        QCOMPARE(server.hits, 1);
    }

    void theCacheSurvivesReopening() {
        TileServer server;
        QVERIFY(fetch(*open(), server.url(2)).ok);
        server.stop();
        auto reopened = open();
        const Result r = fetch(*reopened, server.url(2));
        QVERIFY(r.ok);
        QCOMPARE(r.data, QByteArray("tile 2 #1"));
    }

    void after30DaysTheTileIsFetchedAgain() {
        TileServer server;
        auto cache = open();
        QVERIFY(fetch(*cache, server.url(3)).ok);
        now_ += 30 * kDay;
        const Result r = fetch(*cache, server.url(3));
        QVERIFY(r.ok);
        QVERIFY(!r.fromCache);
        QCOMPARE(r.data, QByteArray("tile 3 #2"));
        // ... and stored anew for another 30 days.
        now_ += 29 * kDay;
        QCOMPARE(fetch(*cache, server.url(3)).data, QByteArray("tile 3 #2"));
        QCOMPARE(server.hits, 2);
    }

    void aFailedRequestFallsBackToTheExpiredCopy_data() {
        QTest::addColumn<int>("status");  // 0: connection refused
        QTest::addColumn<bool>("stale");
        QTest::newRow("refused") << 0 << true;
        QTest::newRow("304") << 304 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("503") << 503 << false;
    }
    void aFailedRequestFallsBackToTheExpiredCopy() {
        QFETCH(int, status);
        QFETCH(bool, stale);
        auto server = std::make_unique<TileServer>();
        auto cache = open();
        const QUrl url = server->url(4);
        QVERIFY(fetch(*cache, url).ok);
        now_ += 31 * kDay;  // expired, still stored (rows go only when the store opens)
        if (status == 0)
            server.reset();  // closes the listener and every open connection
        else
            server->status = static_cast<QHttpServerResponder::StatusCode>(status);
        const Result r = fetch(*cache, url);
        QCOMPARE(r.ok, stale);
        QCOMPARE(r.status, status);
        if (stale) QCOMPARE(r.data, QByteArray("tile 4 #1"));
    }

    void withoutACopyAFailureIsPassedOn() {
        TileServer server;
        server.status = QHttpServerResponder::StatusCode::NotFound;
        auto cache = open();
        const Result r = fetch(*cache, server.url(5));
        QVERIFY(!r.ok);
        QCOMPARE(r.status, 404);
    }

    void expiredRowsAreDeletedWhenTheStoreOpens() {
        TileServer server;
        QVERIFY(fetch(*open(), server.url(6)).ok);
        QVERIFY(fetch(*open(), server.url(7)).ok);
        now_ += 31 * kDay;
        auto reopened = open();
        server.stop();
        // Purged: no copy to fall back on, although the network is gone.
        QVERIFY(!fetch(*reopened, server.url(6)).ok);
        QVERIFY(!fetch(*reopened, server.url(7)).ok);
    }

    void aCorruptFileIsReplacedAndTheCacheWorks_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray(4096, 'x');
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(8192, '\xff'));
        QTest::newRow("damaged database") << header;
    }
    void aCorruptFileIsReplacedAndTheCacheWorks() {
        QFETCH(QByteArray, content);
        QFile f(dir_.filePath(QString::fromLatin1(TileCache::kFileName)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        TileServer server;
        auto cache = open();
        QVERIFY(fetch(*cache, server.url(8)).ok);
        server.stop();
        const Result r = fetch(*cache, server.url(8));
        QVERIFY(r.ok);
        QVERIFY(r.fromCache);
    }

    void theFileNeverHoldsTheUrl() {
        TileServer server;
        {
            auto cache = open();
            QUrl url = server.url(9);
            url.setQuery(QStringLiteral("access_token=pk.secret-token"));
            QVERIFY(fetch(*cache, url).ok);
        }
        QFile f(dir_.filePath(QString::fromLatin1(TileCache::kFileName)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(!all.contains("pk.secret-token"));
        QVERIFY(!all.contains("/tile/9"));
    }

    void aCancelledRequestNeverAnswers() {
        TileServer server;
        auto cache = open();
        TileReply* reply = cache->get(server.url(10));
        QSignalSpy done(reply, &TileReply::finished);
        delete reply;
        // A later request still works, and the cancelled one did not crash anything.
        QVERIFY(fetch(*cache, server.url(11)).ok);
    }
};

QTEST_GUILESS_MAIN(TestTileCache)
#include "tst_tile_cache.moc"
