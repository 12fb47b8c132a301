#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHttpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "map/tile_cache.h"
#include "map/tile_reply.h"
#include "map/tile_store.h"

namespace {

// Serves a cached 20 KB tile: from the request to the answer on the UI thread (the lookup runs
// on the store's worker thread and comes back queued). Reports median and p99.
void BM_CachedTile(benchmark::State& state) {
    QTemporaryDir dir;
    QHttpServer server;
    const QByteArray tile = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(20 * 1024 - 8, 'x');
    server.route("/t/<arg>", [&](int) { return QHttpServerResponse("image/png", tile); });
    const int port = server.listen(QHostAddress::LocalHost, 0);
    TileCache cache(dir.path());
    const int kTiles = 64;
    const auto url = [port](int i) {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/t/%2").arg(port).arg(i));
    };
    const auto fetch = [&](const QUrl& u) {
        std::unique_ptr<TileReply> r(cache.get(u));
        QEventLoop loop;
        QObject::connect(r.get(), &TileReply::finished, &loop, &QEventLoop::quit);
        if (!r->isFinished()) loop.exec();
        return r->fromCache();
    };
    for (int i = 0; i < kTiles; ++i) fetch(url(i));  // fills the cache
    std::vector<double> us;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const bool hit = fetch(url(i++ % kTiles));
        us.push_back(t.nsecsElapsed() / 1000.0);
        if (!hit) state.SkipWithError("not served from the cache");
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

// A cache file of about 500 MB: 25,000 tiles of 20 KB, written once per run into a temporary
// directory.
constexpr int kBigTiles = 25'000;
QUrl bigUrl(int i) {
    return QUrl(QStringLiteral("http://tiles.invalid/%1/%2/%3.png").arg(15).arg(i % 200).arg(i));
}
QString bigCacheDirectory() {
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        written = true;
        TileStore store(dir.filePath(QString::fromLatin1(TileCache::kFileName)),
                        TileStore::Options{.maxBytes = 0});
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        store.open(now);
        QByteArray tile = QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(20 * 1024 - 8, 'x');
        for (int i = 0; i < kBigTiles; ++i) {
            tile.replace(8, sizeof(int), reinterpret_cast<const char*>(&i), sizeof(int));
            store.store(TileCache::keyOf(bigUrl(i)), tile, now, TileCache::kMaxAgeSeconds);
        }
    }
    return dir.path();
}

// The first tile served after opening the ~500 MB file: from making the cache (the file is
// opened on its worker thread) to the tile's answer on the UI thread, with the file in the
// system's page cache. The cache is made with a cap above the file's size.
void BM_FirstTileAfterOpeningABigFile(benchmark::State& state) {
    const QString dir = bigCacheDirectory();
    const qint64 fileBytes =
        QFileInfo(QDir(dir).filePath(QString::fromLatin1(TileCache::kFileName))).size();
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto cache = std::make_unique<TileCache>(dir, TileCache::Options{.maxBytes = 1LL << 30});
        std::unique_ptr<TileReply> r(cache->get(bigUrl((i++ * 7919) % kBigTiles)));
        QEventLoop loop;
        QObject::connect(r.get(), &TileReply::finished, &loop, &QEventLoop::quit);
        if (!r->isFinished()) loop.exec();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        if (!r->fromCache()) state.SkipWithError("not served from the cache");
        r.reset();
        cache.reset();  // closing is not measured
    }
    state.counters["file_MB"] = double(fileBytes) / (1024 * 1024);
}

}  // namespace

BENCHMARK(BM_CachedTile)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstTileAfterOpeningABigFile)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
