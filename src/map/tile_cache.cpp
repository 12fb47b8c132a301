#include "map/tile_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include "map/tile_reply.h"
#include "map/tile_store.h"

#ifndef VELMO_VERSION
#error "VELMO_VERSION (the project's version) is set by src/map/CMakeLists.txt"
#endif

TileCache::TileCache(const QString& directory, Clock clock, QObject* parent)
    : TileCache(directory, Options{}, std::move(clock), parent) {}

TileCache::TileCache(const QString& directory, Options options, Clock clock, QObject* parent)
    : QObject(parent),
      path_(directory.isEmpty() ? QString()
                                : QDir(directory).filePath(QString::fromLatin1(kFileName))),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentSecsSinceEpoch(); })),
      network_(new QNetworkAccessManager(this)) {
    store_ = std::make_shared<TileStore>(path_, options);
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("velmo-tile-store"));
    worker_ = new QObject;
    worker_->moveToThread(thread_);
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
    const qint64 now = clock_();
    QMetaObject::invokeMethod(worker_, [store = store_, now] { store->open(now); });
}

TileCache::~TileCache() {
    for (auto& r : pending_) {
        if (!r) continue;
        r->disconnect(this);
        failLater(r);
    }
    for (auto it = inFlight_.begin(); it != inFlight_.end(); ++it) {
        QObject::disconnect(it->answer);
        if (it->reply) {
            it.key()->abort();
            failLater(it->reply);
        }
    }
    // The store's last statements finish on the worker; the connection closes there too.
    // Every statement posted earlier runs first; then the connection closes on the worker.
    QMetaObject::invokeMethod(
        worker_, [store = std::move(store_)]() mutable { store.reset(); },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

std::shared_ptr<TileCache> TileCache::forDirectory(const QString& directory) {
    static QHash<QString, std::weak_ptr<TileCache>> caches;
    auto existing = caches.value(directory).lock();
    if (existing) return existing;
    auto cache = std::make_shared<TileCache>(directory);
    caches.insert(directory, cache);
    return cache;
}

QByteArray TileCache::userAgent() {
    return QByteArrayLiteral("Velmo/" VELMO_VERSION);
}

bool TileCache::looksLikeImage(const QByteArray& body) {
    const auto startsWith = [&body](const char* magic, qsizetype at = 0) {
        return body.size() >= at && QByteArrayView(body).sliced(at).startsWith(magic);
    };
    return startsWith("\x89PNG\r\n\x1a\n") || startsWith("\xff\xd8\xff") || startsWith("GIF87a") ||
           startsWith("GIF89a") || (startsWith("RIFF") && startsWith("WEBP", 8));
}

void TileCache::setMaxBytes(qint64 maxBytes) {
    QMetaObject::invokeMethod(worker_,
                              [store = store_, maxBytes] { store->setMaxBytes(maxBytes); });
}

QByteArray TileCache::keyOf(const QUrl& url) {
    return QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256);
}

TileReply* TileCache::get(const QUrl& url) {
    auto* reply = new TileReply;
    const quint64 id = ++nextId_;
    pending_.insert(id, reply);
    QByteArray key = keyOf(url);
    const qint64 now = clock_();
    // `this` outlives every worker call: the destructor drains the worker before it returns,
    // and answers posted back to a destroyed cache are dropped by Qt.
    QMetaObject::invokeMethod(worker_, [this, store = store_, id, url, key, now] {
        const bool firstOfBurst = !store->hasPendingUsage();
        TileStore::Row row = store->lookup(key, now);
        // The "last used" marks of a burst of lookups go in one write, after the burst.
        if (firstOfBurst && store->hasPendingUsage())
            QMetaObject::invokeMethod(
                worker_, [store] { store->writeUsage(); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            this,
            [this, id, state = static_cast<int>(row.state), data = std::move(row.data), url, key] {
                answerFromStore(id, state, data, url, key);
            },
            Qt::QueuedConnection);
    });
    return reply;
}

void TileCache::answerFromStore(quint64 id, int state, QByteArray data, QUrl url, QByteArray key) {
    QPointer<TileReply> reply = pending_.value(id);
    if (!reply) {
        pending_.remove(id);
        return;
    }
    if (static_cast<TileStore::State>(state) == TileStore::State::Fresh) {
        pending_.remove(id);
        reply->finish(true, std::move(data), 0, true);
        return;
    }
    fetch(id, std::move(url), std::move(key), state, std::move(data));
}

void TileCache::fetch(quint64 id, QUrl url, QByteArray key, int state, QByteArray stale) {
    QPointer<TileReply> reply = pending_.take(id);
    if (!reply) return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setTransferTimeout(kRequestTimeoutMs);
    QNetworkReply* net = network_->get(request);
    // The network transfer belongs to the tile reply: deleting the reply aborts it.
    net->setParent(reply);
    const bool hasStale = static_cast<TileStore::State>(state) == TileStore::State::Stale;
    const auto answer = connect(net, &QNetworkReply::finished, reply,
                                [this, net, reply, key, hasStale, stale = std::move(stale)] {
                                    fetched(net, reply, key, hasStale, stale);
                                });
    inFlight_.insert(net, InFlight{reply, answer});
    // A cancelled reply takes its transfer with it.
    connect(net, &QObject::destroyed, this, [this, net] { inFlight_.remove(net); });
}

void TileCache::fetched(QNetworkReply* net, TileReply* reply, const QByteArray& key, bool hasStale,
                        const QByteArray& stale) {
    inFlight_.remove(net);
    net->deleteLater();
    const QVariant statusAttr = net->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const bool answered = net->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    QByteArray body = answered ? net->readAll() : QByteArray();
    if (answered && looksLikeImage(body)) {
        const qint64 now = clock_();
        QMetaObject::invokeMethod(worker_, [store = store_, key, body, now] {
            store->store(key, body, now, kMaxAgeSeconds);
        });
        reply->finish(true, std::move(body), status, false);
        return;
    }
    // A body that is no image (a proxy's page) is as good as no answer.
    const bool staleAllowed = answered || status == 0 || status == 304 || status == 404;
    if (hasStale && staleAllowed) {
        reply->finish(true, stale, status, true);
        return;
    }
    reply->finish(false, {}, status, false);
}

void TileCache::failLater(TileReply* reply) {
    QMetaObject::invokeMethod(
        reply, [reply] { reply->finish(false, {}, 0, false); }, Qt::QueuedConnection);
}

void TileCache::flush(std::function<void()> done) {
    QMetaObject::invokeMethod(worker_, [this, done = std::move(done)] {
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}
