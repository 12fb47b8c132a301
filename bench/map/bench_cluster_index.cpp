#include <benchmark/benchmark.h>

#include <random>

#include "bench_points.h"
#include "map/cluster_index.h"
#include "map/map_camera.h"
#include "map/web_mercator.h"

namespace {

std::vector<ClusterIndex::Point> worldPoints(int n) {
    std::vector<ClusterIndex::Point> out;
    out.reserve(std::size_t(n));
    for (const auto& p : benchPoints(n)) {
        const QPointF w = WebMercator::project(p.lat, p.lon);
        out.push_back({w.x(), w.y()});
    }
    return out;
}

void viewBox(double* x0, double* y0, double* x1, double* y1) {
    const MapCamera cam(WebMercator::project(kViewLat, kViewLon), kViewZoom, 0, {kViewW, kViewH});
    cam.visibleWorldBox(x0, y0, x1, y1);
}

void BM_Build(benchmark::State& state) {
    const auto pts = worldPoints(int(state.range(0)));
    for (auto _ : state) {
        ClusterIndex index;
        index.load(pts);
        benchmark::DoNotOptimize(index.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Query(benchmark::State& state) {
    const auto pts = worldPoints(int(state.range(0)));
    ClusterIndex index;
    index.load(pts);
    double x0, y0, x1, y1;
    viewBox(&x0, &y0, &x1, &y1);
    std::size_t clusters = 0;
    for (auto _ : state) {
        auto r = index.query(x0, y0, x1, y1, kViewZoom);
        clusters = r.clusters.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["clusters"] = double(clusters);
}

void BM_MoveOnePoint(benchmark::State& state) {
    const auto pts = worldPoints(int(state.range(0)));
    ClusterIndex index;
    index.load(pts);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pick(0, int(pts.size()) - 1);
    std::normal_distribution<double> step(0.0, 2e-6);  // a vehicle's move between fixes
    std::vector<ClusterIndex::Point> cur = pts;
    for (auto _ : state) {
        const int k = pick(rng);
        cur[std::size_t(k)].x += step(rng);
        cur[std::size_t(k)].y += step(rng);
        index.move(k, cur[std::size_t(k)].x, cur[std::size_t(k)].y);
    }
}

}  // namespace

BENCHMARK(BM_Build)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOnePoint)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
