#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QThread;
class TileReply;
class TileStore;

// The HTTP cache in front of tile requests.
//
// - Cache first: a stored tile younger than 30 days is served without a network request,
//   whatever the server's cache headers said.
// - Otherwise the tile is requested; a successful answer is stored with a 30-day limit.
// - When the request fails, the stored (expired) copy is served if there was no answer at all,
//   or the status was 304 or 404; other error statuses are passed on.
// - Rows whose limit has passed are deleted when the store opens.
//
// The SQLite store lives on a worker thread of its own (its connection never leaves that
// thread); the UI thread only posts lookups and writes and gets the answers back queued, so
// it never waits on the disk. Network requests run on the UI thread's event loop.
class TileCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxAgeSeconds = 30LL * 24 * 60 * 60;  // 2,592,000
    static constexpr const char* kFileName = "velmo-tiles.sqlite";

    using Clock = std::function<qint64()>;  // seconds since the epoch

    // `directory` empty: rows in memory only. `clock` defaults to the system clock.
    explicit TileCache(const QString& directory, Clock clock = {}, QObject* parent = nullptr);
    ~TileCache() override;

    // One cache per directory for the whole process, opened at its first use.
    static std::shared_ptr<TileCache> forDirectory(const QString& directory);

    // Starts a request. The caller owns the reply; deleting it cancels the request.
    TileReply* get(const QUrl& url);

    QString filePath() const { return path_; }
    QNetworkAccessManager* network() const { return network_; }

    // For tests: runs `done` on this thread once every earlier store operation has finished.
    void flush(std::function<void()> done);

private:
    void answerFromStore(quint64 id, int state, QByteArray data, QUrl url, QByteArray key);
    void fetch(quint64 id, QUrl url, QByteArray key, int state, QByteArray stale);
    static QByteArray keyOf(const QUrl& url);

    QString path_;
    Clock clock_;
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;  // lives on thread_, owns the store
    std::shared_ptr<TileStore> store_;
    QNetworkAccessManager* network_ = nullptr;
    quint64 nextId_ = 0;
    QHash<quint64, QPointer<TileReply>> pending_;
};
