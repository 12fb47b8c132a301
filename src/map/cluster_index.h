#pragma once

#include <cstdint>
#include <vector>

#include "map/cluster_cell_map.h"

// Spatial index that groups points into clusters per zoom level.
//
// Each level from minZoom to maxZoom has a grid whose cells are `radius` pixels wide at that
// zoom; the grids nest (a cell is four cells of the next level), and every cell keeps the count
// and coordinate sums of its points. A query takes the non-empty cells around the view and
// merges neighbouring cells whose centres are closer than `radius` pixels, greedily, so that
// points closer than the radius share a cluster. From maxZoom + 1 on nothing merges.
//
// Moving, adding or removing one point touches one cell per level: no rebuild.
// Coordinates are Web Mercator world units (0..1).
class ClusterIndex {
public:
    struct Options {
        double radius = 45.0;
        int minZoom = 3;
        int maxZoom = 19;  // the last level that merges
        double tileSize = 256.0;
    };
    struct Point {
        double x, y;
    };
    struct Cluster {
        double x, y;  // centre (world units): the mean of its points
        int count;    // number of points
        int level;    // grid level it was made at (maxZoom + 1 for single points)
        int point;    // the point's index when count == 1, else -1
        std::uint32_t firstCell, cellCount;  // its cells in the result's `cells`
    };
    struct Result {
        std::vector<Cluster> clusters;
        std::vector<std::uint64_t> cells;
    };

    ClusterIndex() : ClusterIndex(Options{}) {}
    explicit ClusterIndex(Options options);

    const Options& options() const { return options_; }

    // Replaces the contents; point i of the list gets index i.
    void load(const std::vector<Point>& points);
    // Adds a point; returns its index (indices of removed points are reused).
    int insert(double x, double y);
    void move(int index, double x, double y);
    void remove(int index);
    bool isAlive(int index) const;
    Point position(int index) const { return {points_[index].x, points_[index].y}; }
    int size() const { return alive_; }

    // The clusters whose centre lies in the box, at `zoom` (fractional zooms use the level
    // below). Boxes that cross the antimeridian (x outside 0..1) are wrapped; results then carry
    // x shifted into the box.
    Result query(double x0, double y0, double x1, double y1, double zoom) const;

    // The grid level used for a zoom, or maxZoom + 1 when nothing merges there.
    int levelFor(double zoom) const;
    // The points of a cluster of `result`.
    std::vector<int> leaves(const Result& result, const Cluster& cluster) const;
    bool contains(const Result& result, const Cluster& cluster, int index) const;
    // The lowest zoom at which the cluster's points are no longer all in one cluster
    // (maxZoom + 1 when they never separate before merging stops).
    int expansionZoom(const Result& result, const Cluster& cluster) const;

private:
    struct Entry {
        double x, y;
        std::int32_t next, prev;  // the leaf cell's list
        bool alive;
    };
    struct Candidate {
        std::uint64_t key;
        double x, y;  // centre (mean)
        std::int32_t count;
        std::int32_t point;
    };

    std::uint64_t leafKey(double x, double y) const;
    static std::uint64_t parentKey(std::uint64_t key, int levels) {
        const std::uint64_t cx = key >> 32, cy = key & 0xffffffffULL;
        return ((cx >> levels) << 32) | (cy >> levels);
    }
    ClusterCellMap& level(int z) { return levels_[z - options_.minZoom]; }
    const ClusterCellMap& level(int z) const { return levels_[z - options_.minZoom]; }
    double cellWorld(int z) const;
    void addTo(int index, std::uint64_t leaf);
    void removeFrom(int index, std::uint64_t leaf);
    void queryRange(double x0, double y0, double x1, double y1, int lvl, double shift,
                    Result& out) const;
    void mergeCandidates(std::vector<Candidate>& cands, int lvl, double x0, double y0, double x1,
                         double y1, double shift, Result& out) const;
    void collectLeaves(int z, std::uint64_t key, std::vector<int>& out) const;

    Options options_;
    double leafCellsPerWorld_;
    std::vector<ClusterCellMap> levels_;
    std::vector<Entry> points_;
    std::vector<int> free_;
    int alive_ = 0;
};
