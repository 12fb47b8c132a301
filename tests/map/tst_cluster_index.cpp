#include <QtTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "map/cluster_index.h"
#include "map/internal/fan_out_layout.h"
#include "map/web_mercator.h"
#include "test_program.h"

namespace {

// World units per pixel at an integer zoom.
double px(int zoom) {
    return 1.0 / WebMercator::worldSize(zoom);
}

// Queries the whole world, so no cluster is missed for lying outside the box.
ClusterIndex::Result all(const ClusterIndex& index, double zoom) {
    return index.query(0, 0, 1, 1, zoom);
}

// What two indexes can be compared by. Point numbers are left out, since a rebuilt index numbers
// the same points differently.
struct Summary {
    int count;
    double x, y;
    bool operator<(const Summary& o) const {
        return std::tie(count, x, y) < std::tie(o.count, o.x, o.y);
    }
};

std::vector<Summary> summarize(const ClusterIndex::Result& r) {
    std::vector<Summary> out;
    for (const auto& c : r.clusters) out.push_back({c.count, c.x, c.y});
    // The order of clusters in a result is not relied on, so both sides are sorted before they are
    // compared pair by pair.
    std::sort(out.begin(), out.end());
    return out;
}

// The box of a 1280 x 800 px view centred on (x, y) at an integer zoom.
struct Box {
    double x0, y0, x1, y1;
};
// The box is not cut to the world: around x = 1.0 it reaches past 1, which is how the cases ask
// for a view across the antimeridian.
Box viewAround(double x, double y, int zoom) {
    const double w = 640 * px(zoom), h = 400 * px(zoom);
    return {x - w, y - h, x + w, y + h};
}

// What must hold of any result: centres inside the box, every cluster's centre the mean of
// its own points, and no point in two clusters.
void checkConsistent(const ClusterIndex& index, const ClusterIndex::Result& r, const Box& b) {
    // Collects the points of all clusters, to find repeats at the end. A check that fails here
    // leaves only this helper; QtTest still marks the case as failed.
    std::vector<int> seen;
    for (const auto& c : r.clusters) {
        QVERIFY(c.x >= b.x0 && c.x <= b.x1 && c.y >= b.y0 && c.y <= b.y1);
        const auto pts = index.leaves(r, c);
        QCOMPARE(int(pts.size()), c.count);
        double sx = 0, sy = 0;
        for (int p : pts) {
            QVERIFY(index.isAlive(p));
            QVERIFY(index.contains(r, c, p));
            sx += index.position(p).x;
            sy += index.position(p).y;
        }
        // Clusters across the antimeridian come shifted by whole worlds.
        const double dx = c.x - sx / c.count;
        // Only the fraction of the difference counts. A centre at 1.002 for points whose mean is
        // 0.002 differs by 1 and passes; a difference of 0.3 fails.
        QVERIFY(std::abs(dx - std::round(dx)) < 1e-9);
        QVERIFY(std::abs(c.y - sy / c.count) < 1e-9);
        seen.insert(seen.end(), pts.begin(), pts.end());
    }
    // Sorting brings equal point numbers together, so looking at neighbours is enough to find a
    // point held by two clusters.
    std::sort(seen.begin(), seen.end());
    QVERIFY(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
}

}  // namespace

class TestClusterIndex : public QObject {
    Q_OBJECT

private slots:
    void pointsCloserThanTheRadiusMerge_data() {
        QTest::addColumn<double>("distance");  // pixels at zoom 10
        QTest::addColumn<double>("offset");    // where the pair sits within a grid cell
        QTest::addColumn<int>("clusters");
        // The offsets put the pair at different places against the cell borders. At 44 px and
        // offset 0.5 the second point lies at 0.5 + 44/45 = 1.48 cells, in the next cell, and must
        // still merge; at 2 px both points share a cell.
        for (double offset : {0.1, 0.5, 0.93}) {
            const QByteArray at = QByteArray::number(offset);
            QTest::newRow("44 px, cell " + at) << 44.0 << offset << 1;
            QTest::newRow("46 px, cell " + at) << 46.0 << offset << 2;
            QTest::newRow("2 px, cell " + at) << 2.0 << offset << 1;
        }
    }
    void pointsCloserThanTheRadiusMerge() {
        QFETCH(double, distance);
        QFETCH(double, offset);
        QFETCH(int, clusters);
        ClusterIndex index;
        const double cell = 45.0 * px(10);
        const double x = (1000 + offset) * cell, y = 0.4;
        index.load({{x, y}, {x + distance * px(10), y}});
        QCOMPARE(int(all(index, 10).clusters.size()), clusters);
    }

    void nothingMergesFromZoom20() {
        ClusterIndex index;
        // One pixel apart at zoom 19 is two pixels at zoom 20, far inside the merging radius, so
        // only the zoom limit can keep the points apart. A zoom of 19.9 still merges.
        index.load({{0.3, 0.3}, {0.3 + 1.0 * px(19), 0.3}});
        QCOMPARE(int(all(index, 19.9).clusters.size()), 1);
        QCOMPARE(int(all(index, 20).clusters.size()), 2);
        QCOMPARE(int(all(index, 22).clusters.size()), 2);
    }

    void clusterCentreIsTheMeanAndLeavesAreItsPoints() {
        ClusterIndex index;
        const double d = px(8);
        index.load({{0.5, 0.5}, {0.5 + 10 * d, 0.5}, {0.5, 0.5 + 20 * d}, {0.9, 0.9}});
        const auto r = all(index, 8);
        QCOMPARE(int(r.clusters.size()), 2);
        // Either cluster may come first, so the one of three points is picked by its count.
        const auto& big = r.clusters[0].count == 3 ? r.clusters[0] : r.clusters[1];
        // The three x offsets are 0, 10 and 0 pixels, which gives a mean of 10/3; the y offsets 0,
        // 0 and 20 give 20/3.
        QVERIFY(std::abs(big.x - (0.5 + 10 * d / 3)) < 1e-12);
        QVERIFY(std::abs(big.y - (0.5 + 20 * d / 3)) < 1e-12);
        auto leaves = index.leaves(r, big);
        std::sort(leaves.begin(), leaves.end());
        QCOMPARE(leaves, (std::vector<int>{0, 1, 2}));
        QVERIFY(index.contains(r, big, 1));
        QVERIFY(!index.contains(r, big, 3));
    }

    void expansionZoomIsWhereThePointsPart() {
        ClusterIndex index;
        // 30 px apart at zoom 12: together up to 12, 60 px apart at 13.
        index.load({{0.61, 0.37}, {0.61 + 30 * px(12), 0.37}});
        for (int z : {8, 10, 12}) {
            const auto r = all(index, z);
            QCOMPARE(int(r.clusters.size()), 1);
            // The answer does not depend on the zoom of the query that found the cluster.
            QCOMPARE(index.expansionZoom(r, r.clusters[0]), 13);
        }
        // Points on one spot never part before merging stops.
        ClusterIndex same;
        same.load({{0.2, 0.2}, {0.2, 0.2}, {0.2, 0.2}});
        const auto r = all(same, 15);
        QCOMPARE(r.clusters[0].count, 3);
        // Zoom 20 is where merging stops, so it is the answer for points that no zoom can part.
        QCOMPARE(same.expansionZoom(r, r.clusters[0]), 20);
    }

    void queryReturnsOnlyTheBoxAndWrapsTheAntimeridian() {
        ClusterIndex index;
        // The box runs past the right edge, so the point at 0.001 has to come back at 1.001, while
        // the one at 0.5 stays out.
        index.load({{0.001, 0.5}, {0.999, 0.5}, {0.5, 0.5}});
        const auto r = index.query(0.99, 0.4, 1.01, 0.6, 12);
        QCOMPARE(int(r.clusters.size()), 2);
        for (const auto& c : r.clusters) QVERIFY(c.x >= 0.99 && c.x <= 1.01);
    }

    void incrementalChangesEqualARebuild() {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.45, 0.55);
        std::normal_distribution<double> jitter(0.0, 1e-4);
        std::vector<ClusterIndex::Point> pts(3000);
        for (auto& p : pts) p = {u(rng), u(rng)};
        ClusterIndex live;
        live.load(pts);
        // Small moves (same cell), long moves, removals and insertions.
        for (int i = 0; i < 1500; ++i) {
            const int k = int(rng() % pts.size());
            if (!live.isAlive(k)) continue;
            const bool far = i % 3 == 0;
            pts[k] = far ? ClusterIndex::Point{u(rng), u(rng)}
                         : ClusterIndex::Point{pts[k].x + jitter(rng) * 1e-3,
                                               pts[k].y + jitter(rng) * 1e-3};
            live.move(k, pts[k].x, pts[k].y);
            if (i % 100 == 0) live.reclaim();  // emptied cells are reused from here on
        }
        for (int k = 0; k < 100; ++k) live.remove(k * 7);
        std::vector<ClusterIndex::Point> remaining;
        for (int k = 0; k < int(pts.size()); ++k)
            if (live.isAlive(k)) remaining.push_back(pts[k]);
        for (int i = 0; i < 50; ++i) {
            const ClusterIndex::Point p{u(rng), u(rng)};
            live.insert(p.x, p.y);
            remaining.push_back(p);
        }
        ClusterIndex rebuilt;
        rebuilt.load(remaining);
        QCOMPARE(live.size(), rebuilt.size());
        for (double z : {3.0, 6.0, 9.0, 12.0, 15.0, 19.0, 20.0}) {
            const auto a = summarize(live.query(0.45, 0.45, 0.55, 0.55, z));
            const auto b = summarize(rebuilt.query(0.45, 0.45, 0.55, 0.55, z));
            QCOMPARE(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) {
                QCOMPARE(a[i].count, b[i].count);
                QVERIFY(std::abs(a[i].x - b[i].x) < 1e-9 && std::abs(a[i].y - b[i].y) < 1e-9);
            }
        }
        // Single points name their point.
        for (const auto& c : live.query(0.45, 0.45, 0.55, 0.55, 19).clusters) {
            if (c.count != 1) continue;
            QVERIFY(live.isAlive(c.point));
            QCOMPARE(live.position(c.point).x, c.x);
        }
    }

    void viewportsAfterIncrementalChangesEqualARebuild_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("zoom");
        QTest::newRow("inside, zoom 6") << 0.3 << 0.4 << 6;
        QTest::newRow("inside, zoom 9") << 0.3 << 0.4 << 9;
        QTest::newRow("inside, zoom 14") << 0.3005 << 0.4005 << 14;
        QTest::newRow("inside, zoom 19") << 0.30002 << 0.40002 << 19;
        QTest::newRow("across the antimeridian, zoom 7") << 0.0 << 0.4 << 7;
        QTest::newRow("across the antimeridian, zoom 11") << 1.0 << 0.4003 << 11;
        QTest::newRow("top edge of the world, zoom 5") << 0.3 << 0.0 << 5;
        QTest::newRow("bottom-right corner, zoom 8") << 1.0 << 1.0 << 8;
        QTest::newRow("single points, zoom 20") << 0.30001 << 0.40001 << 20;
    }
    void viewportsAfterIncrementalChangesEqualARebuild() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, zoom);
        // Points packed around the view's centre (some across the seam or the edges) and a
        // thin spread over the world.
        std::mt19937 rng(11);
        std::normal_distribution<double> near(0.0, 300 * px(zoom));
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const auto wrap = [](double v) { return v - std::floor(v); };
        const auto clamp = [](double v) { return std::clamp(v, 0.0, 0.999999); };
        const auto fresh = [&](int k) {
            return k % 5 == 0 ? ClusterIndex::Point{u(rng), u(rng)}
                              : ClusterIndex::Point{wrap(x + near(rng)), clamp(y + near(rng))};
        };
        std::vector<ClusterIndex::Point> pts(2000);
        for (int k = 0; k < int(pts.size()); ++k) pts[std::size_t(k)] = fresh(k);
        ClusterIndex live;
        live.load(pts);
        for (int i = 0; i < 3000; ++i) {
            const int k = int(rng() % pts.size());
            auto& p = pts[std::size_t(k)];
            p = i % 4 == 0
                    ? fresh(k)
                    : ClusterIndex::Point{wrap(p.x + near(rng) / 20), clamp(p.y + near(rng) / 20)};
            live.move(k, p.x, p.y);
            if (i % 50 == 0) live.reclaim();
        }
        std::vector<ClusterIndex::Point> kept;
        for (int k = 0; k < int(pts.size()); ++k) {
            if (k % 9 == 0)
                live.remove(k);
            else
                kept.push_back(pts[std::size_t(k)]);
        }
        for (int i = 0; i < 100; ++i) {
            const auto p = fresh(i);
            live.insert(p.x, p.y);
            kept.push_back(p);
        }
        ClusterIndex rebuilt;
        rebuilt.load(kept);

        const Box b = viewAround(x, y, zoom);
        const auto a = live.query(b.x0, b.y0, b.x1, b.y1, zoom);
        const auto r = rebuilt.query(b.x0, b.y0, b.x1, b.y1, zoom);
        QVERIFY(!r.clusters.empty());
        checkConsistent(live, a, b);
        checkConsistent(rebuilt, r, b);
        const auto sa = summarize(a), sr = summarize(r);
        QCOMPARE(sa.size(), sr.size());
        for (std::size_t i = 0; i < sa.size(); ++i) {
            QCOMPARE(sa[i].count, sr[i].count);
            QVERIFY(std::abs(sa[i].x - sr[i].x) < 1e-9 && std::abs(sa[i].y - sr[i].y) < 1e-9);
        }
    }

    // A fleet that wanders over the world for a long time: the index holds the cells its
    // points are in now (and those emptied since the last reclaim), never every cell any point
    // ever passed through; and it still answers as a fresh index would.
    void aWanderingFleetLeavesNoEmptyCellsBehind() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0.0, 0.999999);
        std::vector<ClusterIndex::Point> pts(2000);
        for (auto& p : pts) p = {u(rng), u(rng)};
        ClusterIndex live;
        live.load(pts);
        const std::size_t loaded = live.cellsHeld();
        std::size_t most = 0;
        for (int round = 0; round < 40; ++round) {
            for (int k = 0; k < int(pts.size()); ++k) {
                pts[std::size_t(k)] = {u(rng), u(rng)};
                live.move(k, pts[std::size_t(k)].x, pts[std::size_t(k)].y);
            }
            live.reclaim();
            most = std::max(most, live.cellsHeld());
        }
        // Every round moves every point to a new place: without reuse the cells would grow
        // about forty-fold.
        QVERIFY2(
            most < 3 * loaded,
            qPrintable(QStringLiteral("%1 cells held, %2 after the load").arg(most).arg(loaded)));
        ClusterIndex rebuilt;
        rebuilt.load(pts);
        for (double z : {3.0, 8.0, 13.0, 19.0}) {
            const auto a = summarize(live.query(0.0, 0.0, 1.0, 1.0, z));
            const auto b = summarize(rebuilt.query(0.0, 0.0, 1.0, 1.0, z));
            QCOMPARE(a.size(), b.size());
            for (std::size_t i = 0; i < a.size(); ++i) QCOMPARE(a[i].count, b[i].count);
        }
    }

    void clusterAcrossTheAntimeridianComesWhole() {
        ClusterIndex index;
        const double d = px(9);
        // Two points 10 px apart on either side of the seam, one far away.
        index.load({{1.0 - 5 * d, 0.4}, {5 * d, 0.4}, {0.5, 0.4}});
        // Centred on the right edge, so the point at 5 px past the seam is seen at 1 + 5 px.
        const Box left = viewAround(1.0, 0.4, 9);
        const auto r = index.query(left.x0, left.y0, left.x1, left.y1, 9);
        // Counts are summed because the case does not fix whether the pair comes as one cluster or
        // as two. A sum of 2 means that neither point is lost or repeated and that the far one is
        // left out.
        int total = 0;
        for (const auto& c : r.clusters) total += c.count;
        QCOMPARE(total, 2);
        checkConsistent(index, r, left);
    }

    void emptyViewsReturnNothing_data() {
        QTest::addColumn<double>("x0");
        QTest::addColumn<double>("y0");
        QTest::addColumn<double>("x1");
        QTest::addColumn<double>("y1");
        QTest::addColumn<double>("zoom");
        QTest::newRow("no points there") << 0.8 << 0.8 << 0.81 << 0.81 << 8.0;
        QTest::newRow("above the world") << 0.2 << -0.3 << 0.3 << -0.1 << 8.0;
        QTest::newRow("below the world") << 0.2 << 1.1 << 0.3 << 1.3 << 12.0;
        // Above zoom 20 nothing is merged, so this row asks for single points instead of clusters.
        QTest::newRow("no points there, single points") << 0.8 << 0.8 << 0.8001 << 0.8001 << 21.0;
    }
    void emptyViewsReturnNothing() {
        QFETCH(double, x0);
        QFETCH(double, y0);
        QFETCH(double, x1);
        QFETCH(double, y1);
        QFETCH(double, zoom);
        ClusterIndex index;
        index.load({{0.2, 0.2}, {0.2001, 0.2}, {0.25, 0.25}});
        QVERIFY(index.query(x0, y0, x1, y1, zoom).clusters.empty());
    }

    void pointsThatLeftAnAreaLeaveNothingBehind() {
        ClusterIndex index;
        const double d = px(10);
        // All three lie within a few pixels at zoom 10 and start out in one cluster, which the
        // changes below must take apart fully.
        index.load({{0.3, 0.3}, {0.3 + 3 * d, 0.3}, {0.3, 0.3 + 3 * d}});
        index.move(0, 0.7, 0.7);
        index.remove(1);
        index.move(2, 0.7 + 100 * px(19), 0.7);  // still in a zoom-19 view
        for (double z : {4.0, 10.0, 19.0, 20.0}) {
            const Box there = viewAround(0.3, 0.3, int(z));
            QVERIFY(index.query(there.x0, there.y0, there.x1, there.y1, z).clusters.empty());
            const Box here = viewAround(0.7, 0.7, int(z));
            const auto r = index.query(here.x0, here.y0, here.x1, here.y1, z);
            // The two points left are one cluster at low zooms and two at high ones, so the sum is
            // compared and not the number of clusters.
            int total = 0;
            for (const auto& c : r.clusters) total += c.count;
            QCOMPARE(total, 2);
        }
        // Emptied, then filled again.
        index.remove(0);
        index.remove(2);
        QVERIFY(all(index, 10).clusters.empty());
        // Numbers of removed points are given out again; here the new point gets 2, the one
        // removed last.
        QCOMPARE(index.insert(0.3, 0.3), 2);
        QCOMPARE(int(all(index, 10).clusters.size()), 1);
    }

    void fanOutPlacesUpToEightOnACircle() {
        for (int n : {2, 5, 8}) {
            const auto o = FanOutLayout::offsets(n);
            QCOMPARE(int(o.size()), n);
            for (const auto& p : o) QVERIFY(std::abs(std::hypot(p.x(), p.y()) - 40.0) < 1e-9);
            // Screen y grows downwards, so a negative y is above the centre.
            QVERIFY(std::abs(o[0].x()) < 1e-9 && o[0].y() < 0);  // first straight above
            // The chord between neighbours on a circle of radius 40: for two points 2 * 40 *
            // sin(90°) = 80, for eight about 30.6.
            const double side = 2 * 40.0 * std::sin(M_PI / n);
            QVERIFY(std::abs(QLineF(o[0], o[1]).length() - side) < 1e-9);
        }
    }

    void fanOutOfMoreUsesASpiralWithoutOverlap() {
        // Thirty is well past the eight that fit on the circle, so the spiral is used.
        const auto o = FanOutLayout::offsets(30);
        QCOMPARE(int(o.size()), 30);
        double last = 0;
        for (int i = 0; i < o.size(); ++i) {
            const double r = std::hypot(o[i].x(), o[i].y());
            QVERIFY(r >= last);  // growing outwards
            last = r;
            // Each offset is compared with all earlier ones, not just its neighbour, because
            // points on successive turns of a spiral can also come close.
            for (int j = 0; j < i; ++j) QVERIFY(QLineF(o[i], o[j]).length() >= 25.0);
        }
    }
};

VELMO_TEST_GUILESS_MAIN(TestClusterIndex)
#include "tst_cluster_index.moc"
