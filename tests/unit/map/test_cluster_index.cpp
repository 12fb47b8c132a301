/*
 * Checks the clustering of map points and the layout that fans overlapping points out, both
 * against worked geometry and against each other. Distances are written in pixels at a chosen zoom
 * and turned into world units, in which the whole world spans 0 to 1 on both axes. The index tests
 * load points, query a box at a zoom and then pass the result back in to ask for leaves or the
 * expansion zoom. One randomised test changes an index step by step and expects the clusters of a
 * fresh load. The fan-out tests need no index.
 */
#include <QtTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "map/cluster_index.h"
#include "map/fan_out_layout.h"
#include "map/web_mercator.h"

namespace {

// World units per pixel at an integer zoom.
double px(int zoom) {
    // The world is one unit wide, so one pixel is one over the width in pixels.
    return 1.0 / WebMercator::worldSize(zoom);
}

ClusterIndex::Result all(const ClusterIndex& index, double zoom) {
    return index.query(0, 0, 1, 1, zoom);
}

// Carries no point ids, because an index that was edited and one that was reloaded number the same
// points differently.
struct Summary {
    int count;
    double x, y;
    bool operator<(const Summary& o) const {
        return std::tie(count, x, y) < std::tie(o.count, o.x, o.y);
    }
};

// Sorting makes two results comparable item by item, whatever order the index returned its
// clusters in.
std::vector<Summary> summarize(const ClusterIndex::Result& r) {
    std::vector<Summary> out;
    for (const auto& c : r.clusters) out.push_back({c.count, c.x, c.y});
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class TestClusterIndex : public QObject {
    Q_OBJECT

private slots:
    void pointsCloserThanTheRadiusMerge_data() {
        QTest::addColumn<double>("distance");  // pixels at zoom 10
        QTest::addColumn<double>("offset");    // where the pair sits within a grid cell
        QTest::addColumn<int>("clusters");
        // At 0.93 the first point sits 41.85 px into a 45 px cell, so a partner 44 px away lies in
        // the next cell and must still merge.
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
        // Cell 1000 starts 45000 px from the left edge at zoom 10, and offset moves the first
        // point within that cell.
        const double x = (1000 + offset) * cell, y = 0.4;
        index.load({{x, y}, {x + distance * px(10), y}});
        QCOMPARE(int(all(index, 10).clusters.size()), clusters);
    }

    void nothingMergesFromZoom20() {
        ClusterIndex index;
        // The pair is 1 px apart at zoom 19 and only 2 px at zoom 20, so the split at 20 comes
        // from merging having ended and not from distance. Zoom 19.9 still counts as 19.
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
        // The order of the clusters is left open, so the group of three is found by its count.
        const auto& big = r.clusters[0].count == 3 ? r.clusters[0] : r.clusters[1];
        // The x offsets are 0, 10 and 0 px, which gives a mean of 10/3 px; in y the 20 px of the
        // third point give 20/3.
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
        // The answer must not depend on the zoom the cluster was queried at; the pair is about 1.9
        // px apart at zoom 8 and 7.5 px at zoom 10.
        for (int z : {8, 10, 12}) {
            const auto r = all(index, z);
            QCOMPARE(int(r.clusters.size()), 1);
            QCOMPARE(index.expansionZoom(r, r.clusters[0]), 13);
        }
        // Points on one spot never part before merging stops.
        ClusterIndex same;
        same.load({{0.2, 0.2}, {0.2, 0.2}, {0.2, 0.2}});
        const auto r = all(same, 15);
        QCOMPARE(r.clusters[0].count, 3);
        QCOMPARE(same.expansionZoom(r, r.clusters[0]), 20);
    }

    void queryReturnsOnlyTheBoxAndWrapsTheAntimeridian() {
        ClusterIndex index;
        index.load({{0.001, 0.5}, {0.999, 0.5}, {0.5, 0.5}});
        // The box runs past x = 1, so the point at 0.001 has to come back as 1.001, while 0.999
        // stays as it is.
        const auto r = index.query(0.99, 0.4, 1.01, 0.6, 12);
        QCOMPARE(int(r.clusters.size()), 2);
        for (const auto& c : r.clusters) QVERIFY(c.x >= 0.99 && c.x <= 1.01);
    }

    void incrementalChangesEqualARebuild() {
        // The fixed seed repeats the same sequence of edits on each run with the same standard
        // library.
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
            // pts is kept in step with the index, so it can later supply the points for the
            // rebuild. Near moves have a spread of about 1e-7 world units.
            pts[k] = far ? ClusterIndex::Point{u(rng), u(rng)}
                         : ClusterIndex::Point{pts[k].x + jitter(rng) * 1e-3,
                                               pts[k].y + jitter(rng) * 1e-3};
            live.move(k, pts[k].x, pts[k].y);
        }
        // Removes ids 0 to 693 in steps of 7, so with the 50 insertions both indexes end at 3000 -
        // 100 + 50 = 2950 points.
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
                // Centres may differ in their last digits when the same points were added up in
                // another order, hence the tolerance.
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

    void fanOutPlacesUpToEightOnACircle() {
        for (int n : {2, 5, 8}) {
            const auto o = FanOutLayout::offsets(n);
            QCOMPARE(int(o.size()), n);
            for (const auto& p : o) QVERIFY(std::abs(std::hypot(p.x(), p.y()) - 40.0) < 1e-9);
            QVERIFY(std::abs(o[0].x()) < 1e-9 && o[0].y() < 0);  // first straight above
            // Neighbours on the circle are one chord apart: 80 px for two points, about 47 for
            // five and 30.6 for eight.
            const double side = 2 * 40.0 * std::sin(M_PI / n);
            QVERIFY(std::abs(QLineF(o[0], o[1]).length() - side) < 1e-9);
        }
    }

    void fanOutOfMoreUsesASpiralWithoutOverlap() {
        const auto o = FanOutLayout::offsets(30);
        QCOMPARE(int(o.size()), 30);
        double last = 0;
        for (int i = 0; i < o.size(); ++i) {
            const double r = std::hypot(o[i].x(), o[i].y());
            QVERIFY(r >= last);  // growing outwards
            last = r;
            // Compares each point with all earlier ones, not just its neighbour, since turns of a
            // spiral can also come close to each other sideways.
            for (int j = 0; j < i; ++j) QVERIFY(QLineF(o[i], o[j]).length() >= 25.0);
        }
    }
};

// Runs the private slots under a QCoreApplication, so no display is needed. The moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestClusterIndex)
#include "test_cluster_index.moc"
