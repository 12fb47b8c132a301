#include <sys/stat.h>

#include <QHttpServer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

#include "map/tile_cache.h"
#include "map/tile_reply.h"
#include "test_program.h"

namespace {

// The signature holds no zero byte, so the constructor from a C string keeps all eight bytes.
const QByteArray kPngMagic("\x89PNG\r\n\x1a\n");

// What the test server puts in a tile: the PNG signature, then the text.
QByteArray png(const QByteArray& text) {
    return kPngMagic + text;
}

// A tile server on 127.0.0.1 whose answer the test sets: a status, and a body that names how
// many requests it has served (or a body of the test's own), padded to `size` bytes.
struct TileServer {
    QHttpServer http;
    int port = 0;
    // Counts failed answers too, as it goes up before the status is looked at.
    int hits = 0;
    QHttpServerResponder::StatusCode status = QHttpServerResponder::StatusCode::Ok;
    std::optional<QByteArray> body;
    int size = 0;
    QByteArray userAgent;

    TileServer() {
        // The handler holds `this`, so a TileServer has to stay where it was built.
        http.route("/tile/<arg>", [this](int n, const QHttpServerRequest& request) {
            ++hits;
            userAgent = request.value("User-Agent");
            // With another status the answer has no picture, and `body` and `size` play no part.
            if (status != QHttpServerResponder::StatusCode::Ok) return QHttpServerResponse(status);
            QByteArray out = body ? *body
                                  : png(QByteArray("tile ") + QByteArray::number(n) + " #" +
                                        QByteArray::number(hits));
            // Only short bodies are padded; a longer one goes out whole. With size 40960, "tile 1
            // #1" behind the signature makes 17 bytes, and 40943 times 'b' follow.
            if (out.size() < size) out.append(QByteArray(size - out.size(), 'a' + n % 26));
            return QHttpServerResponse(QByteArrayLiteral("image/png"), out);
        });
        // Port 0 lets the system pick a free port, which listen() returns and url() builds on.
        port = http.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url(int n) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/tile/%2").arg(port).arg(n));
    }
    // Ends the listening but keeps the object, so `hits` can still be read and url() still gives
    // the same address, which a lookup of a stored tile needs.
    void stop() {
        for (auto* s : http.servers()) s->close();
    }
};

// A copy of what the reply said, since fetch() deletes the reply on its return. A status of -1
// marks a wait that ran out.
struct Result {
    bool ok;
    QByteArray data;
    int status;
    bool fromCache;
};

Result fetch(TileCache& cache, const QUrl& url) {
    std::unique_ptr<TileReply> reply(cache.get(url));
    // A reply may be finished before a spy can be attached. Waiting for its signal then would last
    // the full ten seconds and report a timeout.
    if (!reply->isFinished()) {
        QSignalSpy done(reply.get(), &TileReply::finished);
        if (!done.wait(10000)) return {false, "timeout", -1, false};
    }
    return {reply->isOk(), reply->data(), reply->httpStatus(), reply->fromCache()};
}

// In seconds, like `now_`: 30 days are 2,592,000.
constexpr qint64 kDay = 24 * 3600;

// Gives the permission bits alone, without the file type, or -1 if the path can't be read, so a
// missing file fails the comparison with any mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

class TestTileCache : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Seconds since the epoch. The cache reads it through the lambda in open(), so a change takes
    // effect on caches that are already open.
    qint64 now_ = 1'700'000'000;
    // Each call makes a new cache on the same directory, so two calls in a row act like two starts
    // of the program. The busy timeout the caller passes is overwritten; the other options are
    // kept.
    std::unique_ptr<TileCache> open(TileCache::Options options = {}) {
        options.busyTimeoutMs = 0;  // a locked file answers at once, without a wait
        return std::make_unique<TileCache>(dir_.path(), options, [this] { return now_; });
    }
    QString filePath() const { return dir_.filePath(QString::fromLatin1(TileCache::kFileName)); }

private slots:
    // Qt Test runs this before every test function and every data row. The -wal and -shm files go
    // along with the database, as SQLite could otherwise pair old log content with a new file. A
    // file that isn't there is no error.
    void init() {
        now_ = 1'700'000'000;
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(filePath() + QLatin1String(suffix));
    }

    void aStoredTileIsServedWithoutNetworkFor30Days() {
        TileServer server;
        auto cache = open();
        const Result first = fetch(*cache, server.url(1));
        QVERIFY(first.ok);
        QVERIFY(!first.fromCache);
        QCOMPARE(first.data, png("tile 1 #1"));
        server.stop();
        // One second short of expiry: stored at 1,700,000,000, read at 1,702,591,999. The server
        // has stopped, so the answer can only be the stored tile.
        now_ += 30 * kDay - 1;
        const Result again = fetch(*cache, server.url(1));
        QVERIFY(again.ok);
        QVERIFY(again.fromCache);
        QCOMPARE(again.data, png("tile 1 #1"));
        QCOMPARE(server.hits, 1);
    }

    void theCacheSurvivesReopening() {
        TileServer server;
        // The cache is a temporary that is destroyed at the end of this statement, so its file is
        // closed before the next open().
        QVERIFY(fetch(*open(), server.url(2)).ok);
        server.stop();
        auto reopened = open();
        const Result r = fetch(*reopened, server.url(2));
        QVERIFY(r.ok);
        QCOMPARE(r.data, png("tile 2 #1"));
    }

    void after30DaysTheTileIsFetchedAgain() {
        TileServer server;
        auto cache = open();
        QVERIFY(fetch(*cache, server.url(3)).ok);
        // The limit itself counts as expired: at exactly 30 days the body is number 2, from the
        // network.
        now_ += 30 * kDay;
        const Result r = fetch(*cache, server.url(3));
        QVERIFY(r.ok);
        QVERIFY(!r.fromCache);
        QCOMPARE(r.data, png("tile 3 #2"));
        // ... and stored anew for another 30 days.
        now_ += 29 * kDay;
        QCOMPARE(fetch(*cache, server.url(3)).data, png("tile 3 #2"));
        QCOMPARE(server.hits, 2);
    }

    // A refused connection, a 304 and a 404 bring back the expired copy, while a 500 or 503 is
    // passed on as a failure even though a copy is there.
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
        // Taken beforehand, because the port is gone with the server in the "refused" row.
        const QUrl url = server->url(4);
        QVERIFY(fetch(*cache, url).ok);
        now_ += 31 * kDay;  // expired, still stored (rows go only when the store opens)
        if (status == 0)
            server.reset();  // closes the listener and every open connection
        else
            server->status = static_cast<QHttpServerResponder::StatusCode>(status);
        const Result r = fetch(*cache, url);
        QCOMPARE(r.ok, stale);
        // The status is that of the failed request even when the stored tile is served: the "404"
        // row is ok and still says 404.
        QCOMPARE(r.status, status);
        if (stale) QCOMPARE(r.data, png("tile 4 #1"));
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
        // The clock has to move before this open, since opening is what deletes expired rows. A
        // cache that stays open keeps them as a fallback, as the failed-request test shows.
        auto reopened = open();
        server.stop();
        // Purged: no copy to fall back on, although the network is gone.
        QVERIFY(!fetch(*reopened, server.url(6)).ok);
        QVERIFY(!fetch(*reopened, server.url(7)).ok);
    }

    void aCorruptFileIsReplacedAndTheCacheWorks_data() {
        QTest::addColumn<QByteArray>("content");  // empty: a real cache file, damaged below
        QTest::newRow("garbage") << QByteArray(4096, 'x');
        QByteArray header("SQLite format 3");
        // The C string constructor leaves out the closing zero, but SQLite's 16-byte file
        // signature includes it. With it added, the file passes for a database until the bytes
        // after it are read.
        header.append('\0');
        header.append(QByteArray(8192, '\xff'));
        QTest::newRow("damaged header") << header;
        // No scan at open finds this: SQLite reports it at the first statement that reads a
        // damaged page.
        QTest::newRow("damaged pages behind a sound header") << QByteArray();
    }
    void aCorruptFileIsReplacedAndTheCacheWorks() {
        QFETCH(QByteArray, content);
        TileServer server;
        QFile f(filePath());
        if (content.isEmpty()) {
            {
                auto cache = open();
                // Ten tiles make the file grow past two pages of 4096 bytes, so there is something
                // to damage behind the first. The scope then closes the cache, which moves the log
                // into the main file.
                for (int n = 20; n < 30; ++n) QVERIFY(fetch(*cache, server.url(n)).ok);
            }
            // ReadWrite keeps the content, whereas WriteOnly, used for the other rows, would cut
            // the file to nothing.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 8192);
            QVERIFY(f.seek(4096));  // every page but the first
            f.write(QByteArray(f.size() - 4096, '\xff'));
        } else {
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        f.close();
        auto cache = open();
        QVERIFY(fetch(*cache, server.url(8)).ok);
        // The count differs by row: 1 where the content was written by hand, 11 where ten tiles
        // were fetched before the damage. Only the second fetch of tile 8 must leave it unchanged.
        const int hits = server.hits;
        const Result r = fetch(*cache, server.url(8));
        QVERIFY(r.ok);
        QVERIFY(r.fromCache);
        QCOMPARE(server.hits, hits);
    }

    void theFileNeverHoldsTheUrl() {
        TileServer server;
        {
            // The inner scope closes the cache before the file is read. Until then the newest rows
            // may be in the -wal file only, and the search would prove nothing.
            auto cache = open();
            QUrl url = server.url(9);
            url.setQuery(QStringLiteral("access_token=pk.secret-token"));
            QVERIFY(fetch(*cache, url).ok);
        }
        QFile f(dir_.filePath(QString::fromLatin1(TileCache::kFileName)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(!all.contains("pk.secret-token"));
        // The tile's own text is "tile 9 #1" without slashes, so the stored body can't cause a
        // match here.
        QVERIFY(!all.contains("/tile/9"));
    }

    void onlyImagesAreStored_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("stored");
        QTest::newRow("PNG") << png("x") << true;
        QTest::newRow("JPEG") << QByteArray("\xff\xd8\xff\xe0jfif") << true;
        QTest::newRow("GIF") << QByteArray("GIF89a....") << true;
        // QByteArrayLiteral keeps the zero bytes in the middle; the C string constructor would
        // stop after five bytes. The next RIFF row shows that the first four bytes alone don't
        // make an image.
        QTest::newRow("WebP") << QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 ") << true;
        QTest::newRow("a proxy's HTML page")
            << QByteArray("<!DOCTYPE html><html>login</html>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("RIFF that is not WebP")
            << QByteArrayLiteral("RIFF\x10\0\0\0WAVEfmt ") << false;
    }
    // The server labels every body image/png, so it is the bytes that decide. A 200 with another
    // body counts as failed, though its status stays 200.
    void onlyImagesAreStored() {
        QFETCH(QByteArray, body);
        QFETCH(bool, stored);
        TileServer server;
        server.body = body;
        auto cache = open();
        const Result first = fetch(*cache, server.url(12));
        QCOMPARE(first.ok, stored);
        QCOMPARE(first.status, 200);
        // The next request goes to the network unless the body was kept.
        server.body.reset();
        const Result again = fetch(*cache, server.url(12));
        QVERIFY(again.ok);
        QCOMPARE(again.fromCache, stored);
        QCOMPARE(server.hits, stored ? 1 : 2);
    }

    // A 200 answer that is no image is treated like a failed request, so the expired tile number 1
    // is served rather than the page.
    void aPageThatIsNoImageFallsBackToTheExpiredCopy() {
        TileServer server;
        auto cache = open();
        QVERIFY(fetch(*cache, server.url(13)).ok);
        now_ += 31 * kDay;
        server.body = QByteArray("<html>proxy</html>");
        const Result r = fetch(*cache, server.url(13));
        QVERIFY(r.ok);
        QVERIFY(r.fromCache);
        QCOMPARE(r.data, png("tile 13 #1"));
    }

    void theDirectoryAndFileAreTheUsersAlone() {
        // Neither of the two directories exists yet, so the cache has to create them itself.
        const QString dir = dir_.filePath(QStringLiteral("cache/velmo"));
        TileServer server;
        const QString file = QDir(dir).filePath(QString::fromLatin1(TileCache::kFileName));
        {
            TileCache cache(dir);
            QVERIFY(fetch(cache, server.url(14)).ok);
            bool stored = false;
            // The callback writes to a local by reference, so the test waits for it before leaving
            // the scope. The wait also makes sure the log file exists when its mode is read.
            cache.flush([&stored] { stored = true; });
            QTRY_VERIFY(stored);
            // Checked while the cache is open, because SQLite removes this file when the last
            // connection closes.
            QCOMPARE(modeOf(file + QStringLiteral("-wal")), 0600);  // SQLite's own files too
        }
        QCOMPARE(modeOf(dir), 0700);
        QCOMPARE(modeOf(file), 0600);
    }

    void anUnwritableDirectoryKeepsTilesInMemoryWithOneWarning() {
        // A regular file where a directory should be: no one, not even root, can make it.
        QFile blocker(dir_.filePath(QStringLiteral("not-a-directory")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QRegularExpression warning(QStringLiteral("^caché de mosaicos: "));
        // This takes up one matching warning, and failOnWarning turns a second one into a test
        // failure. Together they mean exactly one.
        QTest::ignoreMessage(QtWarningMsg, warning);
        QTest::failOnWarning(warning);  // beyond the one expected
        TileServer server;
        TileCache cache(blocker.fileName() + QStringLiteral("/velmo"), [this] { return now_; });
        for (int n : {15, 16, 15, 16}) QVERIFY(fetch(cache, server.url(n)).ok);
        QCOMPARE(server.hits, 2);  // the second round came from memory
        cache.flush([] {});
    }

    void theSizeCapEvictsTheLeastRecentlyUsed() {
        TileServer server;
        server.size = 40 * 1024;
        // Six tiles of 40 KiB fit in 256 KiB (240), a seventh does not (280). In order of use they
        // are 2, 3, 4, 1, 5, 6, 7, so tile 2 goes first.
        auto cache = open({.maxBytes = 256 * 1024});
        for (int n = 1; n <= 4; ++n) QVERIFY(fetch(*cache, server.url(n)).ok);
        QVERIFY(fetch(*cache, server.url(1)).fromCache);  // 1 is now the most recently used
        for (int n = 5; n <= 7; ++n) QVERIFY(fetch(*cache, server.url(n)).ok);
        // The probe itself changes the store: a miss fetches the tile and stores it again. Tile 2
        // coming back may push out others, so 3, 4 and 5 are not checked.
        const auto inCache = [&](int n) { return fetch(*cache, server.url(n)).fromCache; };
        QVERIFY(!inCache(2));
        QVERIFY(inCache(1));
        QVERIFY(inCache(6));
        QVERIFY(inCache(7));
        cache.reset();  // the last pages reach the file
        // The limit is the 256 KiB cap plus 64 KiB of room for what the file holds besides the
        // tiles.
        QVERIFY(QFileInfo(filePath()).size() <= 320 * 1024);
    }

    void aBusyDatabaseKeepsItsRows() {
        TileServer server;
        QVERIFY(fetch(*open(), server.url(17)).ok);
        {
            // Another connection holds the write lock while the cache opens, looks up and
            // tries to store.
            QSqlDatabase holder =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
            holder.setDatabaseName(filePath());
            QVERIFY(holder.open());
            QSqlQuery lock(holder);
            // BEGIN IMMEDIATE takes the write lock at once, before any write. In WAL mode others
            // can still read, so tile 17 is found while tile 18 can't be stored. A locked file
            // must not be taken for a corrupt one, which would be replaced and lose its rows.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            auto cache = open();
            const Result kept = fetch(*cache, server.url(17));
            QVERIFY(kept.fromCache);
            QVERIFY(fetch(*cache, server.url(18)).ok);  // served, though not stored
            // The cache goes before the lock does, so it never gets a chance to write.
            cache.reset();
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            lock.finish();
            holder.close();
        }
        // Qt wants no query or database object left on a connection when it is removed, hence the
        // inner scope around both.
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
        server.stop();
        const Result after = fetch(*open(), server.url(17));
        QVERIFY(after.ok);
        QCOMPARE(after.data, png("tile 17 #1"));
    }

    void requestsSayWhoAsks() {
        TileServer server;
        QVERIFY(fetch(*open(), server.url(19)).ok);
        QVERIFY2(QRegularExpression(QStringLiteral("^Velmo/\\d+\\.\\d+\\.\\d+$"))
                     .match(QString::fromLatin1(server.userAgent))
                     .hasMatch(),
                 server.userAgent.constData());
    }

    void aCancelledRequestNeverAnswers() {
        TileServer server;
        auto cache = open();
        TileReply* reply = cache->get(server.url(10));
        QSignalSpy done(reply, &TileReply::finished);
        // The caller owns the reply, and deleting it is how a request is cancelled.
        delete reply;
        // A later request still works, and the cancelled one did not crash anything.
        QVERIFY(fetch(*cache, server.url(11)).ok);
    }

    void aTransferOnItsWayWhenTheCacheGoesEndsAsFailed() {
        // A server that holds its answer until the test sends it.
        QTcpServer held;
        QVERIFY(held.listen(QHostAddress::LocalHost));
        auto cache = open();
        std::unique_ptr<TileReply> reply(
            cache->get(QUrl(QStringLiteral("http://127.0.0.1:%1/tile/1").arg(held.serverPort()))));
        QTRY_VERIFY(held.hasPendingConnections());
        QTcpSocket* peer = held.nextPendingConnection();
        // The blank line ends the request's header, so the request has fully arrived. peek()
        // leaves the bytes in the socket.
        QTRY_VERIFY(peer->peek(4096).contains("\r\n\r\n"));

        // The map lets its cache go while the tile is on its way: the transfer ends with the
        // cache, and the reply ends as failed on a later turn, never touching the cache again.
        cache.reset();
        QVERIFY(!reply->isFinished());
        // A complete, valid tile is sent on purpose: if the late answer were still taken in, the
        // reply would end as ok and the test would fail.
        const QByteArray body = png("late");
        peer->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        peer->flush();
        QSignalSpy done(reply.get(), &TileReply::finished);
        QVERIFY(done.wait(10000));
        QVERIFY(!reply->isOk());
        QCOMPARE(done.count(), 1);
    }
};

VELMO_TEST_GUILESS_MAIN(TestTileCache)
#include "tst_tile_cache.moc"
