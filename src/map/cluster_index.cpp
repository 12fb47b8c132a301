#include "map/cluster_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Interleaves the bits of a grid coordinate (x in the even bits, y in the odd ones): sorting
// cells by this code puts the four children of every parent next to each other.
std::uint64_t spreadBits(std::uint32_t v) {
    // Each step halves the size of the bit groups and moves them apart, leaving a zero bit after
    // each original bit. Example: 5 (binary 101) becomes 17 (binary 10001).
    std::uint64_t x = v;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

// Shifting the code right by two gives the parent's code. Example: cell (3, 1) gives 5 | 2 = 7,
// and 7 >> 2 = 1 is the code of its parent (1, 0).
std::uint64_t mortonOf(std::uint32_t cx, std::uint32_t cy) {
    return spreadBits(cx) | (spreadBits(cy) << 1);
}

// Slot in the parent's child array: bit 0 is the x half, bit 1 the y half, so cell (4, 3) is child
// 2. visitCells reverses this with q & 1 and q >> 1, so the two must change together.
int quadrantOf(std::uint64_t cx, std::uint64_t cy) {
    return int(cx & 1) | int((cy & 1) << 1);
}

}  // namespace

// Kept between calls so that a query allocates nothing once warm.
struct ClusterIndex::QueryScratch {
    std::vector<std::pair<int, std::int32_t>> stack;  // (level, cell)
    std::vector<std::int32_t> grid;                   // candidate per window cell
    std::vector<Candidate> dense;                     // the grid's candidates
    // One flag per sorted candidate in mergeSorted, set once the candidate belongs to a cluster.
    std::vector<char> used;
};

// The buffers belong to the thread, not to one index, so each use must reset what it reads. A
// visitor passed to visitCells must not start another walk, because the outer walk is still using
// the stack.
ClusterIndex::QueryScratch& ClusterIndex::scratch() {
    thread_local QueryScratch s;
    return s;
}

// The leaf grid is generally not a whole number of cells wide: the default options give 256 * 2^19
// / 45, about 2982616.18. The level count is kept at one or more.
ClusterIndex::ClusterIndex(Options options)
    : options_(options),
      leafCellsPerWorld_(options.tileSize * std::exp2(options.maxZoom) / options.radius),
      levels_(std::size_t(std::max(1, options.maxZoom - options.minZoom + 1))) {}

// Width of a cell in world units, doubling with each coarser level. The same value serves as the
// merge distance, which is why looking at adjacent cells is enough when merging.
double ClusterIndex::cellWorld(int z) const {
    return std::exp2(options_.maxZoom - z) / leafCellsPerWorld_;
}

// Clamping happens before the cast because converting a negative or too large double to an
// unsigned integer is undefined. At x = 1 the last, partial cell is used.
void ClusterIndex::leafCoords(double x, double y, std::uint32_t* cx, std::uint32_t* cy) const {
    const double maxCell = leafCellsPerWorld_;
    *cx = std::uint32_t(std::clamp(std::floor(x * leafCellsPerWorld_), 0.0, maxCell));
    *cy = std::uint32_t(std::clamp(std::floor(y * leafCellsPerWorld_), 0.0, maxCell));
}

// With the default options, 12.7 gives 12, 1.2 gives 3, 19.5 still merges at 19, and 20 gives 20,
// which has no cell store and stands for single points.
int ClusterIndex::levelFor(double zoom) const {
    const int z = int(std::floor(zoom));
    if (z > options_.maxZoom) return options_.maxZoom + 1;
    return std::max(z, options_.minZoom);
}

bool ClusterIndex::isAlive(int index) const {
    return index >= 0 && index < int(points_.size()) && points_[index].alive;
}

// The returned index is the cell's position in its level's store. The cell starts with no points
// or children; the caller links it into its parent's child slot.
std::int32_t ClusterIndex::newCell(int z, std::uint32_t cx, std::uint32_t cy, std::int32_t parent) {
    return level(z).push(Cell{0.0, 0.0, cx, cy, 0, -1, parent, {-1, -1, -1, -1}});
}

// Builds the levels bottom up from one sort, in place of inserting the points one by one. Indices
// and results from before the call no longer apply.
void ClusterIndex::load(const std::vector<Point>& points) {
    for (auto& l : levels_) l.clear();
    top_.clear();
    free_.clear();
    const int n = int(points.size());
    points_.resize(points.size());
    alive_ = n;

    // Points in Morton order of their leaf cell: a leaf is a run of equal codes, and so is
    // every parent one level up (the code shifted by two bits).
    struct Item {
        std::uint64_t code;
        std::int32_t point;
    };
    std::vector<Item> items(points.size());
    for (int i = 0; i < n; ++i) {
        std::uint32_t cx, cy;
        leafCoords(points[i].x, points[i].y, &cx, &cy);
        items[std::size_t(i)] = {mortonOf(cx, cy), i};
    }
    // Equal codes are ordered by point index, so the cell lists come out the same for the same
    // input.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.code < b.code || (a.code == b.code && a.point < b.point);
    });

    // codes[k] is the Morton code of cell k in the level last built. This holds because the stores
    // were just cleared and each new cell adds exactly one code.
    std::vector<std::uint64_t> codes, parentCodes;
    codes.reserve(items.size());
    parentCodes.reserve(items.size());
    CellStore& leaf = level(options_.maxZoom);
    std::int32_t cell = -1;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const int i = items[k].point;
        if (codes.empty() || codes.back() != items[k].code) {
            std::uint32_t cx, cy;
            leafCoords(points[i].x, points[i].y, &cx, &cy);
            cell = newCell(options_.maxZoom, cx, cy, -1);
            codes.push_back(items[k].code);
        }
        Cell& c = leaf[std::size_t(cell)];
        Entry& e = points_[std::size_t(i)];
        // Points are pushed at the front, so points 2, 5 and 9 of one leaf end up listed as 9, 5,
        // 2.
        e = Entry{points[i].x, points[i].y, c.head, -1, cell, true};
        if (c.head >= 0) points_[std::size_t(c.head)].prev = i;
        c.head = i;
        ++c.count;
        c.sumX += e.x;
        c.sumY += e.y;
    }
    // Each coarser level from the one below it.
    for (int z = options_.maxZoom - 1; z >= options_.minZoom; --z) {
        CellStore& below = level(z + 1);
        CellStore& here = level(z);
        parentCodes.clear();
        std::int32_t parent = -1;
        for (std::size_t k = 0; k < below.size(); ++k) {
            Cell& c = below[k];
            // Shifting keeps the codes sorted, so children of one parent are adjacent and
            // comparing with the last parent code is enough to detect a new parent.
            const std::uint64_t code = codes[k] >> 2;
            if (parentCodes.empty() || parentCodes.back() != code) {
                // The parent link starts at -1 and is filled in when the next coarser level is
                // built; at minZoom it stays -1, which ends upward walks.
                parent = newCell(z, c.cx >> 1, c.cy >> 1, -1);
                here[std::size_t(parent)].head = c.head;
                parentCodes.push_back(code);
            }
            Cell& p = here[std::size_t(parent)];
            p.child[quadrantOf(c.cx, c.cy)] = std::int32_t(k);
            c.parent = parent;
            p.count += c.count;
            p.sumX += c.sumX;
            p.sumY += c.sumY;
        }
        // The codes just collected describe the level that the next round reads as its children.
        codes.swap(parentCodes);
    }
    const CellStore& top = level(options_.minZoom);
    top_.reserve(top.size());
    for (std::size_t k = 0; k < top.size(); ++k)
        top_.emplace(keyOf(top[k].cx, top[k].cy), std::int32_t(k));
}

// Expects the entry to hold its final coordinates and to be in no cell. The caller keeps alive_
// and the free list up to date.
void ClusterIndex::addTo(int index) {
    Entry& e = points_[std::size_t(index)];
    std::uint32_t cx, cy;
    leafCoords(e.x, e.y, &cx, &cy);
    // Down from the top to the leaf, making the cells that are missing.
    const int depth = options_.maxZoom - options_.minZoom;
    // Dropping low bits of the leaf coordinates gives the ancestor's: with a depth of 2, leaf
    // column 13 lies under column 6, then column 3.
    const std::uint64_t topKey = keyOf(cx >> depth, cy >> depth);
    std::int32_t cell;
    if (auto it = top_.find(topKey); it != top_.end()) {
        cell = it->second;
    } else {
        cell = newCell(options_.minZoom, cx >> depth, cy >> depth, -1);
        top_.emplace(topKey, cell);
    }
    // Cells emptied earlier are still linked and are found again here, so coming back to a place
    // makes no new cell.
    for (int z = options_.minZoom + 1; z <= options_.maxZoom; ++z) {
        const int sh = options_.maxZoom - z;
        const std::uint32_t ccx = cx >> sh, ccy = cy >> sh;
        const int q = quadrantOf(ccx, ccy);
        std::int32_t child = level(z - 1)[std::size_t(cell)].child[q];
        if (child < 0) {
            child = newCell(z, ccx, ccy, cell);
            level(z - 1)[std::size_t(cell)].child[q] = child;
        }
        cell = child;
    }
    e.leaf = cell;
    // Up again, counting the point in.
    for (int z = options_.maxZoom; z >= options_.minZoom; --z) {
        Cell& c = level(z)[std::size_t(cell)];
        if (z == options_.maxZoom) {
            e.prev = -1;
            e.next = c.head;
            if (c.head >= 0) points_[std::size_t(c.head)].prev = index;
            c.head = index;
        } else if (c.count == 0) {
            // An emptied upper cell has no head, so this point becomes it. The test must come
            // before the count is raised.
            c.head = index;
        }
        ++c.count;
        c.sumX += e.x;
        c.sumY += e.y;
        cell = c.parent;
    }
}

void ClusterIndex::removeFrom(int index) {
    Entry& e = points_[std::size_t(index)];
    int replacement = -1;  // a point that stays in the cell just handled
    std::int32_t cell = e.leaf;
    for (int z = options_.maxZoom; z >= options_.minZoom; --z) {
        Cell& c = level(z)[std::size_t(cell)];
        --c.count;
        if (c.count == 0) {
            c.sumX = c.sumY = 0.0;
            // Out of the tree: its parent (or the top level's map) no longer names it.
            if (c.parent >= 0)
                level(z - 1)[std::size_t(c.parent)].child[quadrantOf(c.cx, c.cy)] = -1;
            else
                top_.erase(keyOf(c.cx, c.cy));
            level(z).release(cell);
        } else {
            c.sumX -= e.x;
            c.sumY -= e.y;
        }
        if (z == options_.maxZoom) {
            if (e.prev >= 0)
                points_[std::size_t(e.prev)].next = e.next;
            else
                c.head = e.next;
            if (e.next >= 0) points_[std::size_t(e.next)].prev = e.prev;
            e.next = e.prev = -1;
            replacement = c.head;
        } else if (c.count == 0) {
            c.head = -1;
        } else if (c.head == index) {
            // The cell below emptied: take a point of another child.
            for (int q = 0; q < 4 && replacement < 0; ++q) {
                const std::int32_t ch = c.child[q];
                if (ch >= 0 && level(z + 1)[std::size_t(ch)].count > 0)
                    replacement = level(z + 1)[std::size_t(ch)].head;
            }
            c.head = replacement;
        }
        if (c.count > 0) replacement = c.head;
        cell = c.parent;
    }
    e.leaf = -1;
}

// The most recently freed index is reused first: after removing 4 and then 7, the next insert
// returns 7.
int ClusterIndex::insert(double x, double y) {
    int index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        // Growing the vector may move the entries, so references to them are taken only after this
        // step.
        index = int(points_.size());
        points_.push_back({});
    }
    points_[std::size_t(index)] = Entry{x, y, -1, -1, -1, true};
    ++alive_;
    addTo(index);
    return index;
}

// A dead or out-of-range index is ignored. Within the same leaf, counts, lists and heads stay as
// they are and only the sums along the parent chain shift.
void ClusterIndex::move(int index, double x, double y) {
    if (!isAlive(index)) return;
    Entry& e = points_[std::size_t(index)];
    std::uint32_t cx, cy;
    leafCoords(x, y, &cx, &cy);
    const Cell& leaf = level(options_.maxZoom)[std::size_t(e.leaf)];
    if (leaf.cx == cx && leaf.cy == cy) {
        const double dx = x - e.x, dy = y - e.y;
        // The loop ends on the -1 parent of the minZoom cell, before z would be used to look up a
        // level below minZoom.
        for (std::int32_t cell = e.leaf, z = options_.maxZoom; cell >= 0; --z) {
            Cell& c = level(z)[std::size_t(cell)];
            c.sumX += dx;
            c.sumY += dy;
            cell = c.parent;
        }
        e.x = x;
        e.y = y;
        return;
    }
    // The order matters: the old coordinates must leave the sums before they are overwritten. The
    // reference e stays valid because neither call resizes points_.
    removeFrom(index);
    e.x = x;
    e.y = y;
    addTo(index);
}

void ClusterIndex::reclaim() {
    for (auto& l : levels_) l.reclaim();
}

std::size_t ClusterIndex::cellsHeld() const {
    std::size_t n = 0;
    for (const auto& l : levels_) n += l.size();
    return n;
}

void ClusterIndex::remove(int index) {
    if (!isAlive(index)) return;
    removeFrom(index);
    // Once this is cleared, a second remove of the same index returns early, so the index cannot
    // enter the free list twice.
    points_[std::size_t(index)].alive = false;
    free_.push_back(index);
    --alive_;
}

// Calls visit(index, cell) for the non-empty cells of level lvl in a window whose bounds are
// inclusive. Upper bounds beyond the grid are harmless, as no cells match there.
template <class Visit>
void ClusterIndex::visitCells(int lvl, std::int64_t cx0, std::int64_t cy0, std::int64_t cx1,
                              std::int64_t cy1, Visit&& visit) const {
    cx0 = std::max<std::int64_t>(cx0, 0);
    cy0 = std::max<std::int64_t>(cy0, 0);
    if (cx1 < cx0 || cy1 < cy0) return;
    const int top = options_.minZoom;
    const int down = lvl - top;
    const CellStore& topCells = level(top);
    auto& stack = scratch().stack;
    stack.clear();
    // Window in coarsest-level cells: with down = 3, columns 10..25 become 1..3.
    const std::int64_t tx0 = cx0 >> down, tx1 = cx1 >> down;
    const std::int64_t ty0 = cy0 >> down, ty1 = cy1 >> down;
    // Takes the cheaper way to find the starting cells: scan the whole top level, or look up each
    // window position. The product is formed in doubles so that a huge window cannot overflow.
    if (double(tx1 - tx0 + 1) * double(ty1 - ty0 + 1) > double(topCells.size())) {
        for (std::size_t k = 0; k < topCells.size(); ++k) {
            const Cell& c = topCells[k];
            if (c.cx >= tx0 && c.cx <= tx1 && c.cy >= ty0 && c.cy <= ty1)
                stack.emplace_back(top, std::int32_t(k));
        }
    } else {
        for (auto tx = tx0; tx <= tx1; ++tx)
            for (auto ty = ty0; ty <= ty1; ++ty)
                if (auto it = top_.find(keyOf(std::uint64_t(tx), std::uint64_t(ty)));
                    it != top_.end())
                    stack.emplace_back(top, it->second);
    }
    while (!stack.empty()) {
        const auto [z, index] = stack.back();
        stack.pop_back();
        const Cell& c = level(z)[std::size_t(index)];
        // Emptied cells stay linked, and everything under one is empty too, so the whole branch is
        // skipped.
        if (c.count == 0) continue;
        // Reached only when lvl is minZoom itself; deeper target cells are visited from their
        // parent below.
        if (z == lvl) {
            visit(std::uint32_t(index), c);
            continue;
        }
        if (z + 1 == lvl) {
            // The children are cells of the target level: visit them without the stack.
            const CellStore& cells = level(lvl);
            for (int q = 0; q < 4; ++q) {
                const std::int32_t ch = c.child[q];
                if (ch < 0) continue;
                // The child's position follows from the parent and q, so children outside the
                // window are rejected without reading their cells.
                const std::int64_t ccx = 2 * std::int64_t(c.cx) + (q & 1);
                const std::int64_t ccy = 2 * std::int64_t(c.cy) + (q >> 1);
                if (ccx < cx0 || ccx > cx1 || ccy < cy0 || ccy > cy1) continue;
                const Cell& cc = cells[std::size_t(ch)];
                if (cc.count > 0) visit(std::uint32_t(ch), cc);
            }
            continue;
        }
        // The children whose span at the target level meets the window.
        const int sh = lvl - z - 1;
        for (int q = 3; q >= 0; --q) {
            const std::int32_t ch = c.child[q];
            if (ch < 0) continue;
            const std::int64_t ccx = 2 * std::int64_t(c.cx) + (q & 1);
            const std::int64_t ccy = 2 * std::int64_t(c.cy) + (q >> 1);
            // A child covers 2^sh target cells per side. With sh = 2, column 3 covers 12..15 and
            // is skipped when cx0 is 16 or more or cx1 is below 12.
            if (((ccx + 1) << sh) <= cx0 || (ccx << sh) > cx1) continue;
            if (((ccy + 1) << sh) <= cy0 || (ccy << sh) > cy1) continue;
            stack.emplace_back(z + 1, ch);
        }
    }
}

ClusterIndex::Result ClusterIndex::query(double x0, double y0, double x1, double y1,
                                         double zoom) const {
    Result out;
    query(x0, y0, x1, y1, zoom, out);
    return out;
}

void ClusterIndex::query(double x0, double y0, double x1, double y1, double zoom,
                         Result& out) const {
    // Cleared once here because the pieces below append to the same result, and firstCell counts
    // from its start.
    out.clusters.clear();
    out.cells.clear();
    if (points_.empty()) return;
    const int lvl = levelFor(zoom);
    // Pieces of the box, each inside one copy of the world.
    for (double shift = std::floor(x0); shift <= std::floor(x1); shift += 1.0) {
        // Example: the box -0.1..0.2 becomes 0.9..1 with shift -1 and 0..0.2 with shift 0. A
        // cluster at 0.95 in the first piece is reported at -0.05.
        const double a = std::max(x0, shift) - shift;
        const double b = std::min(x1, shift + 1.0) - shift;
        if (b < a) continue;
        queryRange(a, y0, b, y1, lvl, shift, out);
    }
}

void ClusterIndex::queryRange(double x0, double y0, double x1, double y1, int lvl, double shift,
                              Result& out) const {
    if (lvl > options_.maxZoom) {
        // Single points: the points of the leaf cells under the box.
        const double cw = cellWorld(options_.maxZoom);
        visitCells(options_.maxZoom, std::int64_t(std::floor(x0 / cw)),
                   std::int64_t(std::floor(y0 / cw)), std::int64_t(std::floor(x1 / cw)),
                   std::int64_t(std::floor(y1 / cw)), [&](std::uint32_t, const Cell& c) {
                       for (int p = c.head; p >= 0; p = points_[std::size_t(p)].next) {
                           const Entry& e = points_[std::size_t(p)];
                           // Leaf cells at the rim reach past the box, so each point is tested
                           // itself.
                           if (e.x < x0 || e.x > x1 || e.y < y0 || e.y > y1) continue;
                           out.clusters.push_back({e.x + shift, e.y, 1, lvl, p, 0, 0});
                       }
                   });
        return;
    }
    const double cw = cellWorld(lvl);
    // One cell of margin: clusters just outside may take cells just inside.
    const auto cx0 = std::max<std::int64_t>(0, std::int64_t(std::floor(x0 / cw)) - 1);
    const auto cx1 = std::int64_t(std::floor(x1 / cw)) + 1;
    const auto cy0 = std::max<std::int64_t>(0, std::int64_t(std::floor(y0 / cw)) - 1);
    const auto cy1 = std::int64_t(std::floor(y1 / cw)) + 1;
    if (cx1 < cx0 || cy1 < cy0) return;
    const std::int64_t nx = cx1 - cx0 + 1, ny = cy1 - cy0 + 1;
    const CellStore& cells = level(lvl);
    // The division relies on visitCells passing only non-empty cells. The head identifies the
    // point only when it is the cell's sole one.
    const auto candidateOf = [&](std::uint32_t cell, const Cell& c) {
        return Candidate{keyOf(c.cx, c.cy), c.sumX / c.count,           c.sumY / c.count,
                         c.count,           c.count == 1 ? c.head : -1, cell};
    };
    // The dense grid costs time and memory per window position, the sorted list per candidate.
    // With 1000 cells in the level, the switch comes above 8096 positions.
    if (double(nx) * double(ny) > 4.0 * double(cells.size()) + 4096.0) {
        // A window far larger than the level: merge through the sorted candidates.
        std::vector<Candidate> cands;
        visitCells(lvl, cx0, cy0, cx1, cy1, [&](std::uint32_t cell, const Cell& c) {
            cands.push_back(candidateOf(cell, c));
        });
        std::sort(cands.begin(), cands.end(),
                  [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
        mergeSorted(cands, lvl, x0, y0, x1, y1, shift, &out);
        return;
    }

    // The window as a dense grid of candidate numbers, with a border of one cell: neighbours
    // are found by position, and walking the grid column by column takes the candidates in cell
    // order. Empty and taken places name candidate 0, which lies at infinity, so the merge
    // below tests only the distance and needs no branch for it.
    const std::int64_t stride = ny + 2;
    auto& grid = scratch().grid;
    // With nx = 3 and ny = 2 the stride is 4, the grid has 20 places and the window's first cell
    // is at 5. The border lets the eight neighbour offsets be used without bounds checks.
    grid.assign(std::size_t((nx + 2) * stride), 0);
    constexpr double kFar = std::numeric_limits<double>::infinity();
    // At most one candidate per window cell, written in place (no growth checks).
    auto& dense = scratch().dense;
    // The buffer only grows. Candidates left from earlier queries are not read, since the reset
    // grid names only those written in this call, plus candidate 0.
    if (dense.size() < std::size_t(nx * ny + 1)) dense.resize(std::size_t(nx * ny + 1));
    Candidate* const cs = dense.data();
    cs[0] = Candidate{0, kFar, kFar, 0, -1, 0};
    std::int32_t used = 1;
    visitCells(lvl, cx0, cy0, cx1, cy1, [&](std::uint32_t cell, const Cell& c) {
        grid[std::size_t((std::int64_t(c.cx) - cx0 + 1) * stride +
                         (std::int64_t(c.cy) - cy0 + 1))] = used;
        cs[used++] = candidateOf(cell, c);
    });
    out.clusters.reserve(out.clusters.size() + std::size_t(used));
    out.cells.reserve(out.cells.size() + std::size_t(used));
    const double r2 = cw * cw;
    // A step of stride changes the column, a step of 1 the row. The order matches the dx, dy loops
    // of mergeSorted.
    const std::int64_t around[8] = {-stride - 1, -stride,    -stride + 1, -1,
                                    1,           stride - 1, stride,      stride + 1};
    for (std::int64_t i = 1; i <= nx; ++i) {
        for (std::int64_t g = i * stride + 1, end = g + ny; g < end; ++g) {
            const std::int32_t seed = grid[std::size_t(g)];
            if (seed == 0) continue;
            // Taking the seed out first keeps later seeds from claiming it as a neighbour.
            grid[std::size_t(g)] = 0;
            const Candidate& c = cs[seed];
            double sx = c.x * c.count, sy = c.y * c.count;
            int count = c.count;
            std::uint32_t taken[9];
            int n = 0;
            taken[n++] = c.cell;
            for (const std::int64_t d : around) {
                std::int32_t& slot = grid[std::size_t(g + d)];
                const Candidate& o = cs[slot];
                // Distance is measured from the seed's own centre, not from the growing mean, so a
                // cluster cannot creep along a chain of close cells.
                const double ddx = o.x - c.x, ddy = o.y - c.y;
                const bool merge = ddx * ddx + ddy * ddy < r2;
                // The choice must stay: for candidate 0 the product would be infinity times 0, a
                // NaN that would spoil the sum.
                sx += merge ? o.x * o.count : 0.0;
                sy += merge ? o.y * o.count : 0.0;
                count += merge ? o.count : 0;
                // Written whether or not it merges, and kept only if n then advances. The seed and
                // eight neighbours fit in the nine places.
                taken[n] = o.cell;
                n += merge ? 1 : 0;
                slot = merge ? 0 : slot;
            }
            const double mx = sx / count, my = sy / count;
            // The box is tested after merging, and the merged cells stay taken. A cluster centred
            // outside therefore leaves no fragments inside the box.
            if (mx < x0 || mx > x1 || my < y0 || my > y1) continue;
            const auto first = std::uint32_t(out.cells.size());
            out.cells.insert(out.cells.end(), taken, taken + n);
            out.clusters.push_back(
                {mx + shift, my, count, lvl, count == 1 ? c.point : -1, first, std::uint32_t(n)});
        }
    }
}

// The candidates must be sorted by key with no key twice, as neighbours are found by binary
// search. Key order is column first, then row, the same seed order as the dense grid.
void ClusterIndex::mergeSorted(std::vector<Candidate>& cands, int lvl, double x0, double y0,
                               double x1, double y1, double shift, Result* out) const {
    const double r = cellWorld(lvl);
    const double r2 = r * r;
    auto& used = scratch().used;
    used.assign(cands.size(), 0);
    const auto findKey = [&](std::uint64_t key) -> std::ptrdiff_t {
        auto it = std::lower_bound(cands.begin(), cands.end(), key,
                                   [](const Candidate& c, std::uint64_t k) { return c.key < k; });
        return it != cands.end() && it->key == key ? it - cands.begin() : -1;
    };
    for (std::size_t i = 0; i < cands.size(); ++i) {
        if (used[i]) continue;
        used[i] = 1;
        const Candidate& c = cands[i];
        double sx = c.x * c.count, sy = c.y * c.count;
        int count = c.count;
        const auto first = std::uint32_t(out->cells.size());
        out->cells.push_back(c.cell);
        const std::int64_t cx = std::int64_t(c.key >> 32), cy = std::int64_t(c.key & 0xffffffffULL);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                // Negative neighbours are skipped because they would wrap to huge unsigned values
                // and give a false key.
                if ((dx == 0 && dy == 0) || cx + dx < 0 || cy + dy < 0) continue;
                const std::ptrdiff_t j =
                    findKey(keyOf(std::uint64_t(cx + dx), std::uint64_t(cy + dy)));
                if (j < 0 || used[std::size_t(j)]) continue;
                const Candidate& n = cands[std::size_t(j)];
                const double ddx = n.x - c.x, ddy = n.y - c.y;
                if (ddx * ddx + ddy * ddy >= r2) continue;
                used[std::size_t(j)] = 1;
                sx += n.x * n.count;
                sy += n.y * n.count;
                count += n.count;
                out->cells.push_back(n.cell);
            }
        const double mx = sx / count, my = sy / count;
        if (mx < x0 || mx > x1 || my < y0 || my > y1) {
            // Drops the cells of the rejected cluster, while their used flags stay set so that
            // they do not form another cluster.
            out->cells.resize(first);
            continue;
        }
        out->clusters.push_back({mx + shift, my, count, lvl, count == 1 ? c.point : -1, first,
                                 std::uint32_t(out->cells.size()) - first});
    }
}

// Recurses down to the leaf lists, going no deeper than the number of levels between z and
// maxZoom.
void ClusterIndex::collectLeaves(int z, std::int32_t cell, std::vector<int>& out) const {
    const Cell& c = level(z)[std::size_t(cell)];
    if (c.count == 0) return;
    if (z == options_.maxZoom) {
        for (int p = c.head; p >= 0; p = points_[std::size_t(p)].next) out.push_back(p);
        return;
    }
    for (std::int32_t ch : c.child)
        if (ch >= 0) collectLeaves(z + 1, ch, out);
}

std::vector<int> ClusterIndex::leaves(const Result& result, const Cluster& cluster) const {
    std::vector<int> out;
    // Also answers for clusters made above maxZoom, which hold one point and have no cells.
    if (cluster.point >= 0 && cluster.count == 1) return {cluster.point};
    if (cluster.level > options_.maxZoom) return out;
    out.reserve(std::size_t(cluster.count));
    for (std::uint32_t i = 0; i < cluster.cellCount; ++i)
        collectLeaves(cluster.level, std::int32_t(result.cells[cluster.firstCell + i]), out);
    return out;
}

// Climbs from the point's leaf to the cluster's level and looks for that ancestor in the cluster's
// cells, so the points of the cluster are not listed.
bool ClusterIndex::contains(const Result& result, const Cluster& cluster, int index) const {
    if (!isAlive(index)) return false;
    if (cluster.level > options_.maxZoom) return cluster.point == index;
    std::int32_t cell = points_[std::size_t(index)].leaf;
    for (int z = options_.maxZoom; z > cluster.level; --z)
        cell = level(z)[std::size_t(cell)].parent;
    for (std::uint32_t i = 0; i < cluster.cellCount; ++i)
        if (result.cells[cluster.firstCell + i] == std::uint32_t(cell)) return true;
    return false;
}

// Repeats the merge level by level with the cluster's own points alone, and stops at the first
// level that gives more than one cluster.
int ClusterIndex::expansionZoom(const Result& result, const Cluster& cluster) const {
    if (cluster.count <= 1 || cluster.level > options_.maxZoom) return cluster.level;
    const std::vector<int> pts = leaves(result, cluster);
    std::vector<Candidate> cands, cells;
    cands.reserve(pts.size());
    Result tmp;
    for (int z = cluster.level + 1; z <= options_.maxZoom; ++z) {
        const int sh = options_.maxZoom - z;
        cands.clear();
        for (int p : pts) {
            const Entry& e = points_[std::size_t(p)];
            std::uint32_t cx, cy;
            leafCoords(e.x, e.y, &cx, &cy);
            // Shifted leaf coordinates give the same cell as the stored grid at z, without a walk
            // through the levels.
            cands.push_back({keyOf(cx >> sh, cy >> sh), e.x, e.y, 1, p, 0});
        }
        std::sort(cands.begin(), cands.end(),
                  [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
        // Sum the points of each cell into one candidate.
        cells.clear();
        for (const auto& c : cands) {
            if (!cells.empty() && cells.back().key == c.key) {
                auto& b = cells.back();
                // Running mean: two points averaging 0.2 and a third at 0.5 give (0.4 + 0.5) / 3 =
                // 0.3.
                b.x = (b.x * b.count + c.x) / (b.count + 1);
                b.y = (b.y * b.count + c.y) / (b.count + 1);
                ++b.count;
            } else {
                cells.push_back(c);
            }
        }
        tmp.clusters.clear();
        tmp.cells.clear();
        // The box is far larger than the world, so no cluster is dropped for lying outside it and
        // the count is complete.
        mergeSorted(cells, z, -1e9, -1e9, 1e9, 1e9, 0.0, &tmp);
        if (tmp.clusters.size() > 1) return z;
    }
    return options_.maxZoom + 1;
}
