#include "map/cluster_index.h"

#include <algorithm>
#include <cmath>

ClusterIndex::ClusterIndex(Options options)
    : options_(options),
      leafCellsPerWorld_(options.tileSize * std::exp2(options.maxZoom) / options.radius),
      levels_(std::size_t(std::max(1, options.maxZoom - options.minZoom + 1))) {}

double ClusterIndex::cellWorld(int z) const {
    return std::exp2(options_.maxZoom - z) / leafCellsPerWorld_;
}

std::uint64_t ClusterIndex::leafKey(double x, double y) const {
    const double maxCell = leafCellsPerWorld_;
    const auto cx = std::uint64_t(std::clamp(std::floor(x * leafCellsPerWorld_), 0.0, maxCell));
    const auto cy = std::uint64_t(std::clamp(std::floor(y * leafCellsPerWorld_), 0.0, maxCell));
    return (cx << 32) | cy;
}

int ClusterIndex::levelFor(double zoom) const {
    const int z = int(std::floor(zoom));
    if (z > options_.maxZoom) return options_.maxZoom + 1;
    return std::max(z, options_.minZoom);
}

bool ClusterIndex::isAlive(int index) const {
    return index >= 0 && index < int(points_.size()) && points_[index].alive;
}

void ClusterIndex::load(const std::vector<Point>& points) {
    for (auto& l : levels_) l.clear();
    points_.clear();
    free_.clear();
    const int n = int(points.size());
    points_.resize(points.size());
    alive_ = n;
    ClusterCellMap& leaf = level(options_.maxZoom);
    leaf.reserve(points.size());
    for (int i = 0; i < n; ++i) {
        Entry& e = points_[i];
        e.x = points[i].x;
        e.y = points[i].y;
        e.alive = true;
        ClusterCellMap::Cell& c = leaf.upsert(leafKey(e.x, e.y));
        e.prev = -1;
        e.next = c.head;
        if (c.head >= 0) points_[c.head].prev = i;
        c.head = i;
        ++c.count;
        c.sumX += e.x;
        c.sumY += e.y;
    }
    // Each coarser level from the one below it.
    for (int z = options_.maxZoom - 1; z >= options_.minZoom; --z) {
        const ClusterCellMap& below = level(z + 1);
        ClusterCellMap& here = level(z);
        here.reserve(below.size() / 2 + 16);
        below.forEach([&](const ClusterCellMap::Cell& c) {
            ClusterCellMap::Cell& p = here.upsert(parentKey(c.key, 1));
            if (p.count == 0) p.head = c.head;
            p.count += c.count;
            p.sumX += c.sumX;
            p.sumY += c.sumY;
        });
    }
}

void ClusterIndex::addTo(int index, std::uint64_t leafK) {
    Entry& e = points_[index];
    for (int z = options_.maxZoom; z >= options_.minZoom; --z) {
        ClusterCellMap::Cell& c = level(z).upsert(parentKey(leafK, options_.maxZoom - z));
        if (z == options_.maxZoom) {
            e.prev = -1;
            e.next = c.head;
            if (c.head >= 0) points_[c.head].prev = index;
            c.head = index;
        } else if (c.count == 0) {
            c.head = index;
        }
        ++c.count;
        c.sumX += e.x;
        c.sumY += e.y;
    }
}

void ClusterIndex::removeFrom(int index, std::uint64_t leafK) {
    Entry& e = points_[index];
    int replacement = -1;  // a point that stays in the cell just handled
    for (int z = options_.maxZoom; z >= options_.minZoom; --z) {
        const std::uint64_t key = parentKey(leafK, options_.maxZoom - z);
        ClusterCellMap::Cell* c = level(z).find(key);
        if (!c) continue;
        --c->count;
        if (c->count == 0) {
            c->sumX = c->sumY = 0.0;
        } else {
            c->sumX -= e.x;
            c->sumY -= e.y;
        }
        if (z == options_.maxZoom) {
            if (e.prev >= 0)
                points_[e.prev].next = e.next;
            else
                c->head = e.next;
            if (e.next >= 0) points_[e.next].prev = e.prev;
            e.next = e.prev = -1;
            replacement = c->head;
            continue;
        }
        if (c->count == 0) {
            c->head = -1;
        } else if (c->head == index) {
            if (replacement < 0) {
                // The cell below emptied: take a point of another child.
                const std::uint64_t cx = key >> 32, cy = key & 0xffffffffULL;
                for (int i = 0; i < 4 && replacement < 0; ++i) {
                    const std::uint64_t ck = ((cx * 2 + (i & 1)) << 32) | (cy * 2 + (i >> 1));
                    if (const auto* child = level(z + 1).find(ck); child && child->count > 0)
                        replacement = child->head;
                }
            }
            c->head = replacement;
        }
        if (c->count > 0) replacement = c->head;
    }
}

int ClusterIndex::insert(double x, double y) {
    int index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = int(points_.size());
        points_.push_back({});
    }
    points_[index] = Entry{x, y, -1, -1, true};
    ++alive_;
    addTo(index, leafKey(x, y));
    return index;
}

void ClusterIndex::move(int index, double x, double y) {
    if (!isAlive(index)) return;
    Entry& e = points_[index];
    const std::uint64_t oldLeaf = leafKey(e.x, e.y);
    const std::uint64_t newLeaf = leafKey(x, y);
    if (oldLeaf == newLeaf) {
        const double dx = x - e.x, dy = y - e.y;
        for (int z = options_.maxZoom; z >= options_.minZoom; --z) {
            if (auto* c = level(z).find(parentKey(oldLeaf, options_.maxZoom - z))) {
                c->sumX += dx;
                c->sumY += dy;
            }
        }
        e.x = x;
        e.y = y;
        return;
    }
    removeFrom(index, oldLeaf);
    e.x = x;
    e.y = y;
    addTo(index, newLeaf);
}

void ClusterIndex::remove(int index) {
    if (!isAlive(index)) return;
    removeFrom(index, leafKey(points_[index].x, points_[index].y));
    points_[index].alive = false;
    free_.push_back(index);
    --alive_;
}

ClusterIndex::Result ClusterIndex::query(double x0, double y0, double x1, double y1,
                                         double zoom) const {
    Result out;
    const int lvl = levelFor(zoom);
    // Pieces of the box, each inside one copy of the world.
    for (double shift = std::floor(x0); shift <= std::floor(x1); shift += 1.0) {
        const double a = std::max(x0, shift) - shift;
        const double b = std::min(x1, shift + 1.0) - shift;
        if (b < a) continue;
        queryRange(a, y0, b, y1, lvl, shift, out);
    }
    return out;
}

void ClusterIndex::queryRange(double x0, double y0, double x1, double y1, int lvl, double shift,
                              Result& out) const {
    if (lvl > options_.maxZoom) {
        // Single points: walk the leaf cells under the box.
        const ClusterCellMap& leaf = level(options_.maxZoom);
        const double cw = cellWorld(options_.maxZoom);
        const auto cx0 = std::int64_t(std::floor(std::max(0.0, x0) / cw));
        const auto cx1 = std::int64_t(std::floor(std::max(0.0, x1) / cw));
        const auto cy0 = std::int64_t(std::floor(std::max(0.0, y0) / cw));
        const auto cy1 = std::int64_t(std::floor(std::max(0.0, y1) / cw));
        const auto emitCell = [&](const ClusterCellMap::Cell& c) {
            for (int p = c.head; p >= 0; p = points_[p].next) {
                const Entry& e = points_[p];
                if (e.x < x0 || e.x > x1 || e.y < y0 || e.y > y1) continue;
                out.clusters.push_back({e.x + shift, e.y, 1, lvl, p, 0, 0});
            }
        };
        if (double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1) <= 4.0 * double(leaf.size())) {
            for (auto cx = cx0; cx <= cx1; ++cx)
                for (auto cy = cy0; cy <= cy1; ++cy)
                    if (const auto* c = leaf.find((std::uint64_t(cx) << 32) | std::uint64_t(cy)))
                        emitCell(*c);
        } else {
            leaf.forEach([&](const ClusterCellMap::Cell& c) {
                const auto cx = std::int64_t(c.key >> 32), cy = std::int64_t(c.key & 0xffffffffULL);
                if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1) emitCell(c);
            });
        }
        return;
    }
    const ClusterCellMap& map = level(lvl);
    const double cw = cellWorld(lvl);
    // One cell of margin: clusters just outside may take cells just inside.
    const auto cx0 = std::max<std::int64_t>(0, std::int64_t(std::floor(x0 / cw)) - 1);
    const auto cx1 = std::int64_t(std::floor(x1 / cw)) + 1;
    const auto cy0 = std::max<std::int64_t>(0, std::int64_t(std::floor(y0 / cw)) - 1);
    const auto cy1 = std::int64_t(std::floor(y1 / cw)) + 1;
    std::vector<Candidate> cands;
    const double span = double(cx1 - cx0 + 1) * double(cy1 - cy0 + 1);
    const auto take = [&](const ClusterCellMap::Cell& c) {
        cands.push_back(
            {c.key, c.sumX / c.count, c.sumY / c.count, c.count, c.count == 1 ? c.head : -1});
    };
    if (span <= 4.0 * double(map.size())) {
        for (auto cx = cx0; cx <= cx1; ++cx)
            for (auto cy = cy0; cy <= cy1; ++cy) {
                const auto* c = map.find((std::uint64_t(cx) << 32) | std::uint64_t(cy));
                if (c && c->count > 0) take(*c);
            }
    } else {
        map.forEach([&](const ClusterCellMap::Cell& c) {
            const auto cx = std::int64_t(c.key >> 32), cy = std::int64_t(c.key & 0xffffffffULL);
            if (cx >= cx0 && cx <= cx1 && cy >= cy0 && cy <= cy1) take(c);
        });
        std::sort(cands.begin(), cands.end(),
                  [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
    }
    mergeCandidates(cands, lvl, x0, y0, x1, y1, shift, out);
}

void ClusterIndex::mergeCandidates(std::vector<Candidate>& cands, int lvl, double x0, double y0,
                                   double x1, double y1, double shift, Result& out) const {
    const double r = cellWorld(lvl);
    const double r2 = r * r;
    std::vector<char> used(cands.size(), 0);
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
        const auto first = std::uint32_t(out.cells.size());
        out.cells.push_back(c.key);
        const std::int64_t cx = std::int64_t(c.key >> 32), cy = std::int64_t(c.key & 0xffffffffULL);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                if ((dx == 0 && dy == 0) || cx + dx < 0 || cy + dy < 0) continue;
                const std::ptrdiff_t j =
                    findKey((std::uint64_t(cx + dx) << 32) | std::uint64_t(cy + dy));
                if (j < 0 || used[j]) continue;
                const Candidate& n = cands[j];
                const double ddx = n.x - c.x, ddy = n.y - c.y;
                if (ddx * ddx + ddy * ddy >= r2) continue;
                used[j] = 1;
                sx += n.x * n.count;
                sy += n.y * n.count;
                count += n.count;
                out.cells.push_back(n.key);
            }
        const double mx = sx / count, my = sy / count;
        if (mx < x0 || mx > x1 || my < y0 || my > y1) {
            out.cells.resize(first);
            continue;
        }
        out.clusters.push_back({mx + shift, my, count, lvl, count == 1 ? c.point : -1, first,
                                std::uint32_t(out.cells.size()) - first});
    }
}

void ClusterIndex::collectLeaves(int z, std::uint64_t key, std::vector<int>& out) const {
    const auto* c = level(z).find(key);
    if (!c || c->count == 0) return;
    if (z == options_.maxZoom) {
        for (int p = c->head; p >= 0; p = points_[p].next) out.push_back(p);
        return;
    }
    const std::uint64_t cx = key >> 32, cy = key & 0xffffffffULL;
    for (int i = 0; i < 4; ++i)
        collectLeaves(z + 1, ((cx * 2 + (i & 1)) << 32) | (cy * 2 + (i >> 1)), out);
}

std::vector<int> ClusterIndex::leaves(const Result& result, const Cluster& cluster) const {
    std::vector<int> out;
    if (cluster.point >= 0 && cluster.count == 1) return {cluster.point};
    if (cluster.level > options_.maxZoom) return out;
    out.reserve(std::size_t(cluster.count));
    for (std::uint32_t i = 0; i < cluster.cellCount; ++i)
        collectLeaves(cluster.level, result.cells[cluster.firstCell + i], out);
    return out;
}

bool ClusterIndex::contains(const Result& result, const Cluster& cluster, int index) const {
    if (!isAlive(index)) return false;
    if (cluster.level > options_.maxZoom) return cluster.point == index;
    const std::uint64_t key =
        parentKey(leafKey(points_[index].x, points_[index].y), options_.maxZoom - cluster.level);
    for (std::uint32_t i = 0; i < cluster.cellCount; ++i)
        if (result.cells[cluster.firstCell + i] == key) return true;
    return false;
}

int ClusterIndex::expansionZoom(const Result& result, const Cluster& cluster) const {
    if (cluster.count <= 1 || cluster.level > options_.maxZoom) return cluster.level;
    const std::vector<int> pts = leaves(result, cluster);
    for (int z = cluster.level + 1; z <= options_.maxZoom; ++z) {
        std::vector<Candidate> cands;
        cands.reserve(pts.size());
        for (int p : pts) {
            const Entry& e = points_[p];
            cands.push_back({parentKey(leafKey(e.x, e.y), options_.maxZoom - z), e.x, e.y, 1, p});
        }
        std::sort(cands.begin(), cands.end(),
                  [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
        // Sum the points of each cell into one candidate.
        std::vector<Candidate> cells;
        for (const auto& c : cands) {
            if (!cells.empty() && cells.back().key == c.key) {
                auto& b = cells.back();
                b.x = (b.x * b.count + c.x) / (b.count + 1);
                b.y = (b.y * b.count + c.y) / (b.count + 1);
                ++b.count;
            } else {
                cells.push_back(c);
            }
        }
        Result tmp;
        mergeCandidates(cells, z, -1e9, -1e9, 1e9, 1e9, 0.0, tmp);
        if (tmp.clusters.size() > 1) return z;
    }
    return options_.maxZoom + 1;
}
