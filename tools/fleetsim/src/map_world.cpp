/*
 * Generates a map from a seed and the city catalogue. The constructor projects the cities, joins
 * them by motorways and draws the ring roads, so m_cities must be complete before any road is
 * made. The rest is computed on demand by hashing grid indices or sampling noise at a point:
 * node() places grid points, edge() joins them, town() and village() settle on them, and places()
 * collects settlements for the urban value. Changing a constant or hash input therefore changes
 * the map for every seed.
 */
#include "map_world.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "city_catalog.h"
#include "value_noise.h"

namespace {
// Derived from the circumference so that 360 degrees of longitude in project() span exactly
// kCircumference.
constexpr double kEarthRadius = MapWorld::kCircumference / (2 * std::numbers::pi);

// Cities at least this large (urban radius in metres) have a ring road.
constexpr double kRingCity = 14000;

// Is 1 over the inner half of the radius and eases smoothly to 0 at the edge. For radius 1000 and
// distance 750, t is 250 / 500 = 0.5 and the result 0.5. The early return also covers radius 0,
// which would otherwise divide by zero.
double falloff(double distance, double radius) {
    if (distance >= radius) return 0;
    const double t = std::clamp((radius - distance) / (radius * 0.5), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double spacing(MapWorld::Lattice lattice) {
    switch (lattice) {
        case MapWorld::Lattice::Trunk:
            return MapWorld::kTrunkSpacing;
        case MapWorld::Lattice::Local:
            return MapWorld::kLocalSpacing;
        case MapWorld::Lattice::Block:
            break;
    }
    return MapWorld::kBlockSpacing;
}

// Gives each lattice its own hash input, so equal indices in two lattices do not get the same
// jitter.
std::uint64_t salt(MapWorld::Lattice lattice) {
    return 0x1000 + static_cast<std::uint64_t>(lattice);
}

// Needs at least one point, because front() of an empty vector is undefined.
QRectF boundsOf(const std::vector<QPointF>& points) {
    double x0 = points.front().x(), x1 = x0, y0 = points.front().y(), y1 = y0;
    for (const auto& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}
}  // namespace

MapWorld::MapWorld(std::uint64_t seed) : m_seed(seed) {
    for (const auto& city : CityCatalog::all()) {
        m_cities.push_back({project(city.latitude, city.longitude), city.radius * 2.2});
    }
    // Each city is joined to its two nearest neighbours.
    std::set<std::pair<std::size_t, std::size_t>> pairs;
    for (std::size_t a = 0; a < m_cities.size(); ++a) {
        std::vector<std::pair<double, std::size_t>> byDistance;
        for (std::size_t b = 0; b < m_cities.size(); ++b) {
            if (b == a) continue;
            const QPointF d = m_cities[b].centre - m_cities[a].centre;
            byDistance.emplace_back(std::hypot(d.x(), d.y()), b);
        }
        std::sort(byDistance.begin(), byDistance.end());
        for (std::size_t k = 0; k < std::min<std::size_t>(2, byDistance.size()); ++k) {
            // Storing the smaller index first makes the set drop duplicates: if cities 0 and 1
            // choose each other, only (0, 1) remains. A city can still get more than two roads
            // when others choose it.
            pairs.emplace(std::min(a, byDistance[k].second), std::max(a, byDistance[k].second));
        }
    }
    for (const auto& [a, b] : pairs) {
        const QPointF d = m_cities[b].centre - m_cities[a].centre;
        const double length = std::hypot(d.x(), d.y());
        // Picks enough halvings to bring the pieces down to about 1500 units. A length of 100000
        // gives log2(66.7) = 6.06, so 7 levels and 128 pieces of roughly 780.
        const int levels = std::clamp(static_cast<int>(std::ceil(std::log2(length / 1500))), 1, 12);
        std::vector<QPointF> points = curvy(m_cities[a].centre, m_cities[b].centre,
                                            ValueNoise::hash(m_seed, static_cast<std::int64_t>(a),
                                                             static_cast<std::int64_t>(b), 0x307),
                                            levels, 0.11);
        // In the cities with a ring road the motorway ends at the ring.
        const auto outside = [this](std::size_t index) {
            // The inner lambda refers to an element of m_cities, so that vector must not grow
            // while the lambda is in use. Smaller cities accept every point and trim nothing; the
            // 300 units let the motorway run slightly inside the ring, so that the two meet.
            const Place& city = m_cities[index];
            return [this, &city, index](const QPointF& p) {
                const double dx = p.x() - city.centre.x();
                const double dy = p.y() - city.centre.y();
                return city.radius < kRingCity ||
                       std::hypot(dx, dy) > ringRadius(index, std::atan2(dy, dx)) - 300;
            };
        };
        const auto first = std::find_if(points.begin(), points.end(), outside(a));
        const auto last = std::find_if(points.rbegin(), points.rend(), outside(b));
        // base() of the reverse iterator is one past the last point kept, so it serves directly as
        // the end of the range. When trimming from both ends leaves nothing, the road is skipped.
        if (first < last.base()) addMotorway(std::vector<QPointF>(first, last.base()));
    }
    // A ring road around each of the larger cities.
    for (std::size_t c = 0; c < m_cities.size(); ++c) {
        const Place& city = m_cities[c];
        if (city.radius < kRingCity) continue;
        std::vector<QPointF> ring;
        const int steps = 96;
        for (int k = 0; k <= steps; ++k) {
            // The remainder turns the last step back to angle 0, so the ring's last point equals
            // its first exactly and leaves no gap from rounding.
            const double angle = 2 * std::numbers::pi * (k % steps) / steps;
            const double r = ringRadius(c, angle);
            ring.emplace_back(city.centre.x() + r * std::cos(angle),
                              city.centre.y() + r * std::sin(angle));
        }
        addMotorway(ring);
    }
}

// Samples noise along a circle, so the radius has no jump where the angle wraps, and atan2's
// negative angles agree with those from 0 to 2 pi. Circles of radius 4 set 10 apart keep the
// cities from sharing samples. Noise 0 gives 0.5 of the city's radius and noise 1 gives 0.68.
double MapWorld::ringRadius(std::size_t city, double angle) const {
    const double wobble =
        ValueNoise::at(m_seed ^ 0x219, 4.0 * std::cos(angle) + 10.0 * static_cast<double>(city),
                       4.0 * std::sin(angle));
    return m_cities[city].radius * (0.5 + 0.18 * wobble);
}

QPointF MapWorld::project(double latitude, double longitude) {
    // Mercator's y grows without bound towards the poles. At this limit it equals half the
    // circumference, which makes the projected world square.
    const double lat = std::clamp(latitude, -85.05112878, 85.05112878) * std::numbers::pi / 180;
    return {kEarthRadius * longitude * std::numbers::pi / 180,
            kEarthRadius * std::log(std::tan(std::numbers::pi / 4 + lat / 2))};
}

void MapWorld::addMotorway(const std::vector<QPointF>& points) {
    // Long roads are cut into pieces of 24 segments, each with tighter bounds than the whole.
    // Neighbours share a point, hence the + 1 below: a ring of 97 points becomes four pieces of
    // 25. Fewer than two points add nothing.
    const std::size_t piece = 24;
    for (std::size_t start = 0; start + 1 < points.size(); start += piece) {
        Polyline line;
        const std::size_t end = std::min(points.size(), start + piece + 1);
        line.points.assign(points.begin() + static_cast<std::ptrdiff_t>(start),
                           points.begin() + static_cast<std::ptrdiff_t>(end));
        line.bounds = boundsOf(line.points);
        m_motorways.push_back(std::move(line));
    }
}

// Splits every segment at its midpoint once per level, so n levels give 2^n segments, with both
// ends left where they are. The key fixes the bends, so the same arguments always return the same
// line.
std::vector<QPointF> MapWorld::curvy(QPointF a, QPointF b, std::uint64_t key, int levels,
                                     double amplitude) const {
    std::vector<QPointF> points{a, b};
    for (int level = 0; level < levels; ++level) {
        std::vector<QPointF> next;
        next.reserve(points.size() * 2);
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const QPointF p = points[k];
            const QPointF q = points[k + 1];
            const QPointF d = q - p;
            const double u =
                ValueNoise::unit(ValueNoise::hash(key, level, static_cast<std::int64_t>(k)));
            const double offset = (u - 0.5) * 2 * amplitude;
            next.push_back(p);
            // Moves the midpoint at right angles to the segment, in proportion to its length. From
            // (0,0) to (100,0) with offset 0.1 it lands on (50,10).
            next.emplace_back((p.x() + q.x()) / 2 - d.y() * offset,
                              (p.y() + q.y()) / 2 + d.x() * offset);
        }
        next.push_back(points.back());
        points = std::move(next);
        // Finer levels bend less, so the large curves dominate.
        amplitude *= 0.5;
    }
    return points;
}

bool MapWorld::nearCity(const QPointF& p, double factor) const {
    for (const auto& city : m_cities) {
        const QPointF d = p - city.centre;
        if (std::hypot(d.x(), d.y()) < city.radius * factor) return true;
    }
    return false;
}

QPointF MapWorld::node(Lattice lattice, std::int64_t i, std::int64_t j) const {
    const double step = spacing(lattice);
    const std::uint64_t h = ValueNoise::hash(m_seed ^ salt(lattice), i, j);
    const double jitter = lattice == Lattice::Block ? 0.2 : 0.34;
    // Starts from the cell's centre and shifts by at most 0.34 of a cell, so for i = 2 the node
    // lies between 2.16 and 2.84 steps. Nodes therefore keep to their own cells, until the block
    // drift below.
    double x = (static_cast<double>(i) + 0.5 + (ValueNoise::unit(h) - 0.5) * 2 * jitter) * step;
    double y =
        (static_cast<double>(j) + 0.5 + (ValueNoise::unit(h * 0x9E37 + 1) - 0.5) * 2 * jitter) *
        step;
    if (lattice == Lattice::Block) {
        // A slow drift bends the avenues over a few kilometres.
        x += (ValueNoise::at(m_seed ^ 0x51, x / 5200, y / 5200) - 0.5) * 700;
        // Uses the x already shifted above; swapping the two statements would move every block
        // node.
        y += (ValueNoise::at(m_seed ^ 0x52, x / 5200, y / 5200) - 0.5) * 700;
    }
    return {x, y};
}

std::optional<MapWorld::Polyline> MapWorld::edge(Lattice lattice, std::int64_t i, std::int64_t j,
                                                 int di, int dj) const {
    // The hash belongs to the starting node and direction, so asking for the same road from its
    // other end gives a different answer. Callers have to keep to one direction.
    const std::uint64_t h = ValueNoise::hash(m_seed ^ (salt(lattice) * 31), i, j,
                                             static_cast<std::uint64_t>(di * 3 + dj + 3));
    const double u = ValueNoise::unit(h);
    const bool diagonal = di != 0 && dj != 0;
    if (diagonal) {
        // At most one diagonal per cell, so that roads do not cross between nodes.
        const double pick =
            ValueNoise::unit(ValueNoise::hash(m_seed ^ 0xD1A6, i, j + std::min(0, dj)));
        // Both diagonals of a cell must read the same pick, so it is keyed by the cell's lower
        // corner. Direction (1,1) from (i, j) and (1,-1) from (i, j+1) both use (i, j), and only
        // one of them matches.
        const bool wantAnti = pick < 0.5;
        if ((dj < 0) != wantAnti || u > (lattice == Lattice::Trunk ? 0.3 : 0.35))
            return std::nullopt;
    } else if (lattice != Lattice::Block && u < (lattice == Lattice::Trunk ? 0.16 : 0.28)) {
        // Drops 16 percent of straight trunk roads and 28 percent of local ones; block streets are
        // never dropped here.
        return std::nullopt;
    }
    const QPointF a = node(lattice, i, j);
    const QPointF b = node(lattice, i + di, j + dj);
    Polyline line;
    if (lattice == Lattice::Block) {
        line.points = {a, b};
    } else {
        // The edge's own hash is the curve's key. Trunk roads get 64 segments, local ones 16.
        line.points = curvy(a, b, h, lattice == Lattice::Trunk ? 6 : 4, 0.1);
    }
    line.bounds = boundsOf(line.points);
    return line;
}

// A town sits on a trunk node, where trunk roads meet. About 70 percent of cells pass the first
// test, and those near a city are then refused. The radius comes from a remixed hash and runs from
// 2500 to 6000.
std::optional<MapWorld::Place> MapWorld::town(std::int64_t i, std::int64_t j) const {
    const std::uint64_t h = ValueNoise::hash(m_seed ^ 0x7049, i, j);
    if (ValueNoise::unit(h) > 0.7) return std::nullopt;
    const QPointF centre = node(Lattice::Trunk, i, j);
    if (nearCity(centre, 1.6)) return std::nullopt;
    return Place{centre, 2500 + 3500 * ValueNoise::unit(h * 7 + 3)};
}

// Follows town() on the local lattice, with radii from 600 to 1700. It checks only for cities, so
// a village may overlap a town.
std::optional<MapWorld::Place> MapWorld::village(std::int64_t i, std::int64_t j) const {
    const std::uint64_t h = ValueNoise::hash(m_seed ^ 0x7111, i, j);
    if (ValueNoise::unit(h) > 0.5) return std::nullopt;
    const QPointF centre = node(Lattice::Local, i, j);
    if (nearCity(centre, 1.0)) return std::nullopt;
    return Place{centre, 600 + 1100 * ValueNoise::unit(h * 7 + 3)};
}

std::vector<MapWorld::Place> MapWorld::places(const QRectF& area) const {
    std::vector<Place> found;
    const auto reaches = [&area](const Place& p) {
        // Must stay above the largest stretch in urban(), 0.7 + 0.6 = 1.3, or places would be cut
        // off at the edge of an area.
        const double r = p.radius * 1.35;
        return QRectF(p.centre.x() - r, p.centre.y() - r, 2 * r, 2 * r).intersects(area);
    };
    for (const auto& city : m_cities) {
        if (reaches(city)) found.push_back(city);
    }
    const auto around = [&](double step, double reach, auto&& place) {
        // The reach has to cover the largest settlement searched for: 6000 * 1.35 = 8100 for
        // towns, under 9000, and 1700 * 1.35 = 2295 for villages, under 3000.
        const auto i0 = static_cast<std::int64_t>(std::floor((area.left() - reach) / step)) - 1;
        const auto i1 = static_cast<std::int64_t>(std::floor((area.right() + reach) / step)) + 1;
        const auto j0 = static_cast<std::int64_t>(std::floor((area.top() - reach) / step)) - 1;
        const auto j1 = static_cast<std::int64_t>(std::floor((area.bottom() + reach) / step)) + 1;
        for (auto i = i0; i <= i1; ++i) {
            for (auto j = j0; j <= j1; ++j) {
                if (const auto p = place(i, j); p && reaches(*p)) found.push_back(*p);
            }
        }
    };
    around(kTrunkSpacing, 9000, [this](auto i, auto j) { return town(i, j); });
    // Villages are too small to show below a few kilometres a pixel.
    if (area.width() < 400000)
        around(kLocalSpacing, 3000, [this](auto i, auto j) { return village(i, j); });
    return found;
}

double MapWorld::urban(double x, double y) const {
    // Collects the places anew for one point. For many points, fetch the list once for their whole
    // area and call the other overload.
    return urban(x, y, places(QRectF(x - 1, y - 1, 2, 2)));
}

double MapWorld::urban(double x, double y, const std::vector<Place>& nearby) const {
    const double n = 0.6 * ValueNoise::at(m_seed ^ 0x0B1, x / 2600, y / 2600) +
                     0.4 * ValueNoise::at(m_seed ^ 0x0B2, x / 800, y / 800);
    // Stretches or shrinks each place by 0.7 to 1.3 depending on the noise here, which makes the
    // outlines uneven.
    const double factor = 0.7 + 0.6 * n;
    double best = 0;
    for (const auto& p : nearby) {
        const double dx = x - p.centre.x();
        const double dy = y - p.centre.y();
        const double reach = p.radius * factor;
        if (std::abs(dx) > reach || std::abs(dy) > reach) continue;
        // Takes the strongest place rather than the sum, so overlapping settlements stay within 1.
        best = std::max(best, falloff(std::hypot(dx, dy), reach));
    }
    return best;
}

// The urban value lowers the result by up to 0.3, so built-up ground scores less as a lake. The
// warp bends the noise to avoid regular shapes.
double MapWorld::lake(double x, double y, double urban) const {
    const double warp = ValueNoise::at(m_seed ^ 0x1A0, x / 150000, y / 150000) - 0.5;
    return ValueNoise::fbm(m_seed ^ 0x1A1, x / 85000 + warp, y / 85000 - warp, 4) - 0.3 * urban;
}

double MapWorld::river(double x, double y) const {
    const double wx = ValueNoise::at(m_seed ^ 0x2B0, x / 20000, y / 20000) - 0.5;
    const double wy = ValueNoise::at(m_seed ^ 0x2B1, x / 20000, y / 20000) - 0.5;
    // Distance of the noise from 0.5: it is zero along the line where the noise crosses that
    // value, so small results trace thin winding courses.
    return std::abs(ValueNoise::fbm(m_seed ^ 0x2B2, x / 60000 + wx * 0.5, y / 60000 + wy * 0.5, 3) -
                    0.5);
}

double MapWorld::riverMask(double x, double y) const {
    const double v = ValueNoise::at(m_seed ^ 0x2B3, x / 250000, y / 250000);
    // Rises linearly from 0 at 0.42 to 1 at 0.54; a noise value of 0.48 gives 0.5.
    return std::clamp((v - 0.42) / 0.12, 0.0, 1.0);
}

// Depends on seed and position alone, so it takes no account of towns or water.
double MapWorld::woods(double x, double y) const {
    return ValueNoise::fbm(m_seed ^ 0x3C1, x / 16000, y / 16000, 3);
}
