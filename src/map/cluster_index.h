#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// Spatial index that groups points into clusters per zoom level.
//
// Each level from minZoom to maxZoom is a grid whose cells are `radius` pixels wide at that
// zoom; the grids nest (a cell is four cells of the next level) and form a quadtree: every
// non-empty cell keeps the count and coordinate sums of its points, its parent and its four
// children. A query walks down from the coarsest level into the cells under the view only, then
// merges neighbouring cells whose centres are closer than `radius` pixels, greedily in cell
// order, so that points closer than the radius share a cluster. From maxZoom + 1 on nothing
// merges.
//
// Moving, adding or removing one point touches one cell per level: no rebuild. A cell that
// empties leaves the tree at once (its parent no longer names it) but keeps its place, with
// count 0, so that the cells a kept Result names stay what they were; reclaim() makes the
// emptied places reusable, so that a fleet that wanders over the map does not leave a trail of
// empty cells behind (memory follows the cells in use, not all the cells ever visited).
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
        std::vector<std::uint32_t> cells;  // cells of the clusters' levels (index internal)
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
    // The cells emptied since the last reclaim become reusable by later changes. Call it when
    // no earlier Result is used any more (right before the query that replaces it).
    void reclaim();
    // Cells held, in use or waiting to be reused (the index's memory, for tests).
    std::size_t cellsHeld() const;
    bool isAlive(int index) const;
    Point position(int index) const { return {points_[index].x, points_[index].y}; }
    int size() const { return alive_; }

    // The clusters whose centre lies in the box, at `zoom` (fractional zooms use the level
    // below). Boxes that cross the antimeridian (x outside 0..1) are wrapped; results then carry
    // x shifted into the box. The second form reuses `out`'s storage.
    Result query(double x0, double y0, double x1, double y1, double zoom) const;
    void query(double x0, double y0, double x1, double y1, double zoom, Result& out) const;

    // The grid level used for a zoom, or maxZoom + 1 when nothing merges there.
    int levelFor(double zoom) const;
    // The points of a cluster of `result` (valid until the index changes).
    std::vector<int> leaves(const Result& result, const Cluster& cluster) const;
    bool contains(const Result& result, const Cluster& cluster, int index) const;
    // The lowest zoom at which the cluster's points are no longer all in one cluster
    // (maxZoom + 1 when they never separate before merging stops).
    int expansionZoom(const Result& result, const Cluster& cluster) const;

private:
    struct Entry {
        double x, y;
        std::int32_t next, prev;  // the leaf cell's list
        std::int32_t leaf;        // its cell at maxZoom
        bool alive;
    };
    struct Cell {
        double sumX, sumY;
        std::uint32_t cx, cy;  // grid coordinates at the cell's level
        std::int32_t count;
        std::int32_t head;    // leaf level: first point of the list; above: one of its points
        std::int32_t parent;  // -1 at minZoom
        std::int32_t child[4];
    };
    // The cells of one level in fixed blocks: growing never moves the cells already there, so
    // a move that opens a new cell costs no copy of the level.
    class CellStore {
    public:
        Cell& operator[](std::size_t i) { return blocks_[i >> kShift][i & kMask]; }
        const Cell& operator[](std::size_t i) const { return blocks_[i >> kShift][i & kMask]; }
        std::size_t size() const { return size_; }
        void clear() {
            blocks_.clear();
            size_ = 0;
            free_.clear();
            emptied_.clear();
        }
        std::int32_t push(const Cell& c) {
            if (!free_.empty()) {
                const std::int32_t i = free_.back();
                free_.pop_back();
                (*this)[std::size_t(i)] = c;
                return i;
            }
            if ((size_ & kMask) == 0 && (size_ >> kShift) == blocks_.size())
                blocks_.emplace_back(new Cell[kMask + 1]);
            (*this)[size_] = c;
            return std::int32_t(size_++);
        }
        // An emptied cell, reusable after the next reclaim().
        void release(std::int32_t i) { emptied_.push_back(i); }
        void reclaim() {
            free_.insert(free_.end(), emptied_.begin(), emptied_.end());
            emptied_.clear();
        }

    private:
        static constexpr int kShift = 10;
        static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
        std::vector<std::unique_ptr<Cell[]>> blocks_;
        std::size_t size_ = 0;
        std::vector<std::int32_t> free_;     // reusable places
        std::vector<std::int32_t> emptied_;  // emptied since the last reclaim
    };
    // A cell that takes part in a merge: its centre and where it is.
    struct Candidate {
        std::uint64_t key;  // (cx << 32) | cy
        double x, y;
        std::int32_t count;
        std::int32_t point;
        std::uint32_t cell;
    };
    // Working memory of queries (per thread), kept between calls.
    struct QueryScratch;
    static QueryScratch& scratch();

    static std::uint64_t keyOf(std::uint64_t cx, std::uint64_t cy) { return (cx << 32) | cy; }
    void leafCoords(double x, double y, std::uint32_t* cx, std::uint32_t* cy) const;
    CellStore& level(int z) { return levels_[std::size_t(z - options_.minZoom)]; }
    const CellStore& level(int z) const { return levels_[std::size_t(z - options_.minZoom)]; }
    double cellWorld(int z) const;
    std::int32_t newCell(int z, std::uint32_t cx, std::uint32_t cy, std::int32_t parent);
    void addTo(int index);
    void removeFrom(int index);
    template <class Visit>
    void visitCells(int lvl, std::int64_t cx0, std::int64_t cy0, std::int64_t cx1, std::int64_t cy1,
                    Visit&& visit) const;
    void queryRange(double x0, double y0, double x1, double y1, int lvl, double shift,
                    Result& out) const;
    void mergeSorted(std::vector<Candidate>& cands, int lvl, double x0, double y0, double x1,
                     double y1, double shift, Result* out) const;
    void collectLeaves(int z, std::int32_t cell, std::vector<int>& out) const;

    Options options_;
    double leafCellsPerWorld_;
    std::vector<CellStore> levels_;                        // minZoom..maxZoom
    std::unordered_map<std::uint64_t, std::int32_t> top_;  // cells of minZoom by key
    std::vector<Entry> points_;
    std::vector<int> free_;
    int alive_ = 0;
};
