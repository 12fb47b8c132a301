/*
 * Times building, querying and updating a ClusterIndex at 10,000, 100,000 and 1,000,000 points.
 * Points from benchPoints() are projected to world coordinates, and queries use the box that one
 * fixed camera sees. The same three operations are measured in two ways: as registered Google
 * Benchmark cases, or by compare(), which takes medians of single timings and prints one line per
 * size. main() picks one of the two from the first argument.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "bench_points.h"
#include "map/cluster_index.h"
#include "map/map_camera.h"
#include "map/web_mercator.h"

namespace {

// Keeps the order of benchPoints(), so a point's place in this list is also the number by which
// the benchmarks move it.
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

// The points are prepared outside the loop, but the index is created and destroyed inside it, so
// each iteration pays for construction, load and teardown. The items rate reads as points loaded
// per second.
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
        // DoNotOptimize keeps the compiler from dropping a query whose result is otherwise hardly
        // used. The box and zoom stay the same, so the last cluster count stands for every
        // iteration.
        auto r = index.query(x0, y0, x1, y1, kViewZoom);
        clusters = r.clusters.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["clusters"] = double(clusters);
}

// Each iteration moves one random point a small step. The random draws are inside the timed loop,
// so they are part of this figure, unlike in compare().
void BM_MoveOnePoint(benchmark::State& state) {
    const auto pts = worldPoints(int(state.range(0)));
    ClusterIndex index;
    index.load(pts);
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> pick(0, int(pts.size()) - 1);
    std::normal_distribution<double> step(0.0, 2e-6);  // a vehicle's move between fixes
    // index.move() is given absolute coordinates, so the current position of each point is kept
    // here and steps add up when a point is picked again.
    std::vector<ClusterIndex::Point> cur = pts;
    for (auto _ : state) {
        const int k = pick(rng);
        cur[std::size_t(k)].x += step(rng);
        cur[std::size_t(k)].y += step(rng);
        index.move(k, cur[std::size_t(k)].x, cur[std::size_t(k)].y);
    }
}

// Takes a copy so the caller's order survives the sort. The list must not be empty; 7 values give
// index 3, and 1000 values give index 500, the upper of the two middle ones.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double microseconds(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// The figures measured the way supercluster/bench.js measures them, one line per size: median
// wall time of whole builds and of single viewport queries, plus the median single-point move.
void compare() {
    double x0, y0, x1, y1;
    viewBox(&x0, &y0, &x1, &y1);
    for (int n : {10'000, 100'000, 1'000'000}) {
        const auto pts = worldPoints(n);
        std::vector<double> builds;
        std::unique_ptr<ClusterIndex> last;
        // Fewer builds for the largest size keep the run short; both 3 and 7 are odd, so the
        // median is a true middle value.
        for (int r = 0, runs = n >= 1'000'000 ? 3 : 7; r < runs; ++r) {
            // Frees the previous index before the clock starts, so its teardown is not timed and
            // two large indexes are never held at once. The index of the final run stays for the
            // queries and moves below.
            last.reset();
            builds.push_back(microseconds([&] {
                                 last = std::make_unique<ClusterIndex>();
                                 last->load(pts);
                             }) /
                             1000.0);
        }
        ClusterIndex& index = *last;
        std::vector<double> queries;
        std::size_t clusters = 0;
        for (int r = 0; r < 1000; ++r)
            queries.push_back(microseconds([&] {
                // The result is destroyed inside the lambda, so freeing it is part of the query
                // time. All queries run before the first move, on a freshly built index.
                const auto result = index.query(x0, y0, x1, y1, kViewZoom);
                clusters = result.clusters.size();
            }));
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> pick(0, n - 1);
        std::normal_distribution<double> step(0.0, 2e-6);
        std::vector<ClusterIndex::Point> cur = pts;
        std::vector<double> moves;
        for (int r = 0; r < 20'000; ++r) {
            auto& p = cur[std::size_t(pick(rng))];
            p.x += step(rng);
            p.y += step(rng);
            // Recovers the point's number from its address: p refers to an element of cur, so the
            // distance to the start is its index. Only the move itself is timed.
            const int k = int(&p - cur.data());
            moves.push_back(microseconds([&] { index.move(k, p.x, p.y); }));
        }
        std::printf("ClusterIndex n=%d build_ms=%.1f query_us=%.1f clusters=%zu move_us=%.2f\n", n,
                    median(builds), median(queries), clusters, median(moves));
    }
}

}  // namespace

BENCHMARK(BM_Build)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Query)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveOnePoint)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond);
// --compare prints the lines that ./run sets against supercluster's; otherwise Google Benchmark.
int main(int argc, char** argv) {
    // Checked before Initialize(), because Google Benchmark doesn't know this flag and
    // ReportUnrecognizedArguments() would end the program with 1.
    if (argc > 1 && std::strcmp(argv[1], "--compare") == 0) {
        compare();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
