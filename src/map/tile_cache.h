#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "map/tile_store.h"

class QNetworkAccessManager;
class QNetworkReply;
class QThread;
class TileReply;

// The HTTP cache in front of tile requests.
//
// - Cache first: a stored tile younger than 30 days is served without a network request,
//   whatever the server's cache headers said.
// - Otherwise the tile is requested; a successful answer is stored with a 30-day limit.
// - When the request fails, the stored (expired) copy is served if there was no answer at all,
//   or the status was 304 or 404; other error statuses are passed on.
// - Only a body that starts like a PNG, JPEG, GIF or WebP image is a tile: anything else (a
//   proxy's HTML page answered with 200) counts as a failed request and is never stored.
// - Rows whose limit has passed are deleted when the store opens; the least recently used go
//   when the file passes its size cap (TileStore).
// - Requests say who asks ("Velmo/<version>", as public tile servers require) and give up
//   after 15 s (the tile layer keeps the same limit on its own clock).
//
// The SQLite store lives on a worker thread of its own (its connection never leaves that
// thread); the UI thread only posts lookups and writes and gets the answers back queued, so
// it never waits on the disk. Network requests run on the UI thread's event loop.
class TileCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxAgeSeconds = 30LL * 24 * 60 * 60;  // 2,592,000
    static constexpr const char* kFileName = "tiles.sqlite";
    static constexpr int kRequestTimeoutMs = 15'000;

    using Clock = std::function<qint64()>;  // seconds since the epoch
    using Options = TileStore::Options;

    // `directory` empty: rows in memory only. `clock` defaults to the system clock. A
    // directory that cannot be written leaves the rows in memory, with one warning.
    explicit TileCache(const QString& directory, Clock clock = {}, QObject* parent = nullptr);
    TileCache(const QString& directory, Options options, Clock clock = {},
              QObject* parent = nullptr);
    ~TileCache() override;

    // The User-Agent of every tile request: "Velmo/<version>".
    static QByteArray userAgent();
    // True when `body` starts like a PNG, JPEG, GIF or WebP image.
    static bool looksLikeImage(const QByteArray& body);
    // The row key of a URL (a hash: the file never holds a URL).
    static QByteArray keyOf(const QUrl& url);

    // The size cap of the file in bytes (0: none); rows over it go at the next write.
    void setMaxBytes(qint64 maxBytes);

    // One cache per directory for the whole process, opened at its first use.
    static std::shared_ptr<TileCache> forDirectory(const QString& directory);

    // Starts a request. The caller owns the reply; deleting it cancels the request. A request
    // still open when the cache goes ends as failed, on a later turn of the event loop.
    TileReply* get(const QUrl& url);

    QString filePath() const { return path_; }
    QNetworkAccessManager* network() const { return network_; }

    // For tests: runs `done` on this thread once every earlier store operation has finished.
    void flush(std::function<void()> done);

private:
    void answerFromStore(quint64 id, int state, QByteArray data, QUrl url, QByteArray key);
    void fetch(quint64 id, QUrl url, QByteArray key, int state, QByteArray stale);
    void fetched(QNetworkReply* net, TileReply* reply, const QByteArray& key, bool hasStale,
                 const QByteArray& stale);
    // Ends `reply` as failed on a later turn of the event loop, once the cache is gone.
    static void failLater(TileReply* reply);

    QString path_;
    Clock clock_;
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;  // lives on thread_, owns the store
    std::shared_ptr<TileStore> store_;
    QNetworkAccessManager* network_ = nullptr;
    quint64 nextId_ = 0;
    QHash<quint64, QPointer<TileReply>> pending_;
    // Transfers on their way, with the link that hands each answer to the cache: cut when the
    // cache goes, so that no answer ever reaches a cache that is gone.
    struct InFlight {
        QPointer<TileReply> reply;
        QMetaObject::Connection answer;
    };
    QHash<QNetworkReply*, InFlight> inFlight_;
};
