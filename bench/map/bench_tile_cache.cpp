#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "map/internal/tile_cache.h"
#include "map/internal/tile_reply.h"

namespace {

// Serves a cached 20 KB tile: from the request to the answer on the UI thread (the lookup runs
// on the store's worker thread and comes back queued). Reports median and p99.
void BM_CachedTile(benchmark::State& state) {
    QTemporaryDir dir;
    QHttpServer server;
    const QByteArray tile(20 * 1024, 'x');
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

}  // namespace

BENCHMARK(BM_CachedTile)->Iterations(5000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
