#include "tile_renderer.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "value_noise.h"

namespace {
using Widths = std::array<double, TileRenderer::kMaxZoom - TileRenderer::kMinZoom + 1>;

// The order is also the painting order, with motorways on top, and the index into kRoads and
// Layers::roads. kRoadClasses is the count and has to stay last.
enum RoadClass { Street, Avenue, Local, Trunk, Motorway, kRoadClasses };

// A width of 0 hides the class at that zoom. Street has ten zeros, so it first appears at zoom 13
// with 0.8 pixels.
struct RoadStyle {
    QColor fill;
    QColor casing;
    Widths width;  // fill width in pixels per zoom, 3 to 19
};

// Fill widths per zoom:               3    4    5    6    7    8    9   10   11   12   13   14
//                                    15   16   17   18   19
constexpr Widths kStreetWidths = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.8, 1.6, 3.0, 5.0, 8.0, 12, 17};
constexpr Widths kAvenueWidths = {0, 0, 0, 0, 0, 0, 0, 0, 0.7, 1.1, 1.8, 3.0, 4.6, 7.0, 10, 14, 19};
constexpr Widths kLocalWidths = {0,   0,   0,   0,   0,   0,  0.8, 1.0, 1.3,
                                 1.7, 2.4, 3.4, 5.0, 7.5, 11, 15,  20};
constexpr Widths kTrunkWidths = {0,   0,   0.6, 0.8, 1.0, 1.2, 1.5, 1.8, 2.2,
                                 2.8, 3.6, 4.8, 6.5, 9.0, 13,  18,  24};
constexpr Widths kMotorwayWidths = {0.6, 0.8, 1.0, 1.2, 1.4, 1.7, 2.0, 2.4, 2.9,
                                    3.6, 4.6, 6.0, 8.0, 11,  16,  22,  30};

// The colours of one style.
struct Palette {
    std::array<RoadStyle, kRoadClasses> roads;
    QRgb land, town, townFar, woods, shallow, deep;
    QColor park, building, buildingEdge;
};

// Warm grey land, white roads on grey casings.
const Palette kLight = {
    {{
        {QColor(255, 255, 255), QColor(218, 212, 203), kStreetWidths},
        {QColor(255, 255, 255), QColor(210, 203, 192), kAvenueWidths},
        {QColor(255, 255, 255), QColor(206, 198, 186), kLocalWidths},
        {QColor(255, 244, 214), QColor(214, 193, 150), kTrunkWidths},
        {QColor(252, 214, 150), QColor(222, 170, 98), kMotorwayWidths},
    }},
    qRgb(242, 239, 233),  // land
    qRgb(229, 225, 217),  // town
    qRgb(221, 216, 207),  // town below zoom 11, where towns are small
    qRgb(223, 235, 210),  // woods
    qRgb(184, 214, 238),  // shallow water
    qRgb(164, 200, 231),  // deep water
    QColor(205, 229, 188),
    QColor(226, 220, 211),
    QColor(216, 209, 199),
};

// The night version: dark grey land, roads lighter than the land, muted water and green.
const Palette kDark = {
    {{
        {QColor(62, 67, 75), QColor(40, 44, 49), kStreetWidths},
        {QColor(72, 78, 87), QColor(40, 44, 49), kAvenueWidths},
        {QColor(76, 82, 92), QColor(41, 45, 50), kLocalWidths},
        {QColor(110, 96, 70), QColor(52, 47, 39), kTrunkWidths},
        {QColor(138, 108, 64), QColor(62, 51, 36), kMotorwayWidths},
    }},
    qRgb(33, 36, 40),  // land
    qRgb(42, 45, 50),  // town
    qRgb(39, 42, 47),  // town below zoom 11
    qRgb(30, 40, 34),  // woods
    qRgb(27, 44, 62),  // shallow water
    qRgb(22, 37, 54),  // deep water
    QColor(33, 48, 38),
    QColor(49, 52, 58),
    QColor(58, 62, 69),
};

// Needs a zoom between kMinZoom and kMaxZoom, since the difference is used directly as an index.
double widthAt(const Widths& widths, int z) {
    return widths[static_cast<std::size_t>(z - TileRenderer::kMinZoom)];
}

// Rises from 0 at e0 to 1 at e1 with a level start and end, so blended areas show no hard line.
// For edges 0.25 and 0.6, x = 0.425 gives t = 0.5 and a result of 0.5. The edges must differ.
double smooth(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Mixes each channel separately, from a at t = 0 to b at t = 1, and returns an opaque colour. t
// has to stay within 0 and 1 to keep the channels in range.
QRgb blend(QRgb a, QRgb b, double t) {
    const auto channel = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                channel(qBlue(a), qBlue(b)));
}

// Where the tile lies in the world: metres per pixel and the top-left corner in metres.
struct Frame {
    int z = 0;
    double metres = 0;
    double left = 0;
    double top = 0;

    // The vertical axis is flipped: world y grows upwards, image y downwards.
    QPointF pixel(const QPointF& p) const {
        return {(p.x() - left) / metres, (top - p.y()) / metres};
    }
    // In this rectangle top() is the smallest y, the tile's southern edge, which is why the grid
    // loops start their rows from area.top().
    QRectF world(double marginPixels) const {
        const double size = TileRenderer::kTileSize * metres;
        const double margin = marginPixels * metres;
        return QRectF(left - margin, top - size - margin, size + 2 * margin, size + 2 * margin);
    }
};

// A four-sided cell addressed by s and t from 0 to 1, with p00 at (0, 0) and p11 at (1, 1). at()
// weighs the four corners, so at(0.5, 0.5) is their mean. Neighbouring cells share corners and
// therefore meet without gaps.
struct Quad {
    QPointF p00, p10, p11, p01;
    QPointF at(double s, double t) const {
        return p00 * ((1 - s) * (1 - t)) + p10 * (s * (1 - t)) + p11 * (s * t) +
               p01 * ((1 - s) * t);
    }
};

double length(const QPointF& d) {
    return std::hypot(d.x(), d.y());
}

// Everything drawn with the painter, gathered first so that each kind is drawn in one pass.
// How far beyond the tile's edge geometry is still drawn, in pixels: the widest road's half
// width and casing.
constexpr double kMargin = 20;

// (Separate polylines stroke several times faster than one path holding them all.)
using Shapes = std::vector<QPolygonF>;
// Shapes are already in pixel coordinates, and roads is indexed by RoadClass.
struct Layers {
    std::array<Shapes, kRoadClasses> roads;
    Shapes parks;
    Shapes buildings;
};

class Painter {
public:
    Painter(const MapWorld& world, const Frame& frame, const Palette& palette)
        : m_world(world),
          m_frame(frame),
          m_palette(palette),
          m_places(world.places(frame.world(kMargin))) {}

    void ground(QImage& image) const;
    void gather(Layers& layers) const;

private:
    void addLine(Shapes& shapes, const std::vector<QPointF>& points, bool avoidLakes) const;
    void lattice(Shapes& shapes, MapWorld::Lattice lattice, double step) const;
    void avenues(Shapes& shapes) const;
    void blocks(Layers& layers) const;
    void quad(Layers& layers, std::int64_t i, std::int64_t j) const;
    void buildings(Shapes& shapes, const Quad& q, double sa, double sb, double ta, double tb,
                   std::uint64_t h) const;
    void polygon(Shapes& shapes, const std::array<QPointF, 4>& corners) const;

    double urban(const QPointF& p) const { return m_world.urban(p.x(), p.y(), m_places); }
    bool inLake(const QPointF& p) const { return m_world.inLake(p, m_places); }

    const MapWorld& m_world;
    const Frame& m_frame;
    const Palette& m_palette;
    std::vector<MapWorld::Place> m_places;
};

void Painter::ground(QImage& image) const {
    // The fields are sampled every fourth pixel and interpolated: they are smooth at that
    // scale, and the interpolation also gives their slope for antialiased edges.
    constexpr int kStep = 4;
    constexpr int kGrid = TileRenderer::kTileSize / kStep + 1;
    std::vector<float> urban(kGrid * kGrid), lake(kGrid * kGrid), river(kGrid * kGrid),
        mask(kGrid * kGrid), woods(kGrid * kGrid);
    for (int gy = 0; gy < kGrid; ++gy) {
        const double y = m_frame.top - gy * kStep * m_frame.metres;
        for (int gx = 0; gx < kGrid; ++gx) {
            const double x = m_frame.left + gx * kStep * m_frame.metres;
            const int k = gy * kGrid + gx;
            const double u = m_world.urban(x, y, m_places);
            urban[k] = static_cast<float>(u);
            lake[k] = static_cast<float>(m_world.lake(x, y, u));
            mask[k] = static_cast<float>(m_world.riverMask(x, y) * (1 - smooth(0.3, 0.7, u)));
            river[k] = mask[k] > 0 ? static_cast<float>(m_world.river(x, y)) : 1.0F;
            woods[k] = static_cast<float>(m_world.woods(x, y));
        }
    }
    const int z = m_frame.z;
    const double riverMin = z < 6 ? 0.0 : z < 8 ? 0.8 : z < 10 ? 1.1 : 1.4;
    const double riverHalf = std::max(70.0 / m_frame.metres, riverMin) / 2;

    for (int py = 0; py < TileRenderer::kTileSize; ++py) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(py));
        const double v = (py + 0.5) / kStep;
        const int gy = std::min(static_cast<int>(v), kGrid - 2);
        const double fy = v - gy;
        for (int px = 0; px < TileRenderer::kTileSize; ++px) {
            const double u = (px + 0.5) / kStep;
            const int gx = std::min(static_cast<int>(u), kGrid - 2);
            const double fx = u - gx;
            const int k = gy * kGrid + gx;
            // Value and slope (per pixel) of a field at this pixel.
            const auto sample = [&](const std::vector<float>& f, double& dx, double& dy) {
                const double a = f[k], b = f[k + 1], c = f[k + kGrid], d = f[k + kGrid + 1];
                dx = ((b - a) * (1 - fy) + (d - c) * fy) / kStep;
                dy = ((c - a) * (1 - fx) + (d - b) * fx) / kStep;
                return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
            };
            double dx = 0, dy = 0;
            const double town = smooth(0.25, 0.6, sample(urban, dx, dy));
            const double forest = smooth(0.6, 0.66, sample(woods, dx, dy)) * (1 - town) * 0.85;
            QRgb colour = blend(m_palette.land, m_palette.woods, forest);
            colour = blend(colour, z < 11 ? m_palette.townFar : m_palette.town, town);

            const double l = sample(lake, dx, dy) - MapWorld::kLakeLevel;
            const double lakeSlope = std::max(std::hypot(dx, dy), 1e-9);
            const double inside = l / lakeSlope;  // pixels from the shore, inwards
            double water = std::clamp(inside + 0.5, 0.0, 1.0);
            double depth = smooth(0, 16, inside);
            const double m = sample(mask, dx, dy);
            if (m > 0 && riverHalf > 0) {
                const double r = sample(river, dx, dy);
                const double riverSlope = std::max(std::hypot(dx, dy), 1e-9);
                const double cover = std::clamp(riverHalf * m + 0.5 - r / riverSlope, 0.0, 1.0);
                if (cover > water) {
                    water = cover;
                    depth = 0;
                }
            }
            if (water > 0)
                colour = blend(colour, blend(m_palette.shallow, m_palette.deep, depth), water);
            line[px] = colour;
        }
    }
}

// Cuts a world polyline into pixel runs, ending a run wherever a piece misses the tile or, with
// avoidLakes, touches a lake at either end. Only end points are tested, so water between two dry
// points does not break the line.
void Painter::addLine(Shapes& shapes, const std::vector<QPointF>& points, bool avoidLakes) const {
    // Only the pieces that reach the tile are drawn, joined into runs so that the stroker
    // sees few sub-paths.
    const QRectF area = m_frame.world(kMargin);
    QPolygonF run;
    const auto flush = [&] {
        if (run.size() >= 2) shapes.push_back(run);
        run.clear();
    };
    // Whether the last point looked at is in a lake, computed only for pieces near the tile.
    std::optional<bool> lastWet;
    const auto wet = [&](std::size_t k) { return avoidLakes && inLake(points[k]); };
    for (std::size_t k = 1; k < points.size(); ++k) {
        const QPointF& a = points[k - 1];
        const QPointF& b = points[k];
        // Widened by one because a level or upright piece has a box without area, which
        // intersects() reports as no overlap.
        if (!QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(area)) {
            flush();
            // The end of a skipped piece was not tested, so the next piece has to test its own
            // start.
            lastWet.reset();
            continue;
        }
        const bool wetA = lastWet ? *lastWet : wet(k - 1);
        const bool wetB = wet(k);
        lastWet = wetB;
        if (wetA || wetB) {
            flush();
            continue;
        }
        // Only the first piece adds its start; later pieces begin where the previous one ended.
        if (run.isEmpty()) run << m_frame.pixel(a);
        run << m_frame.pixel(b);
    }
    flush();
}

// Each node handles four of its eight neighbours, so every edge comes up once: the one between (3,
// 5) and (4, 4) is found only from (3, 5) with direction (1, -1). The range goes two nodes beyond
// the tile because an edge from an outside node can still cross it.
void Painter::lattice(Shapes& shapes, MapWorld::Lattice lattice, double step) const {
    const QRectF area = m_frame.world(kMargin);
    const auto i0 = static_cast<std::int64_t>(std::floor(area.left() / step)) - 2;
    const auto i1 = static_cast<std::int64_t>(std::floor(area.right() / step)) + 2;
    const auto j0 = static_cast<std::int64_t>(std::floor(area.top() / step)) - 2;
    const auto j1 = static_cast<std::int64_t>(std::floor(area.bottom() / step)) + 2;
    static constexpr std::array<std::pair<int, int>, 4> kDirections = {
        {{1, 0}, {0, 1}, {1, 1}, {1, -1}}};
    for (auto i = i0; i <= i1; ++i) {
        for (auto j = j0; j <= j1; ++j) {
            const QPointF a = m_world.node(lattice, i, j);
            for (const auto& [di, dj] : kDirections) {
                const QPointF b = m_world.node(lattice, i + di, j + dj);
                // A cheap first test from the two nodes alone. The box grows by 30 percent of
                // their distance to allow for bends; an edge that bulges further could be missed.
                const double reach = length(b - a) * 0.3;
                const QRectF rough =
                    QRectF(a, b).normalized().adjusted(-reach, -reach, reach, reach);
                if (!rough.intersects(area)) continue;
                // The choice depends on the edge and not on the tile, so neighbouring tiles keep
                // the same roads. di * 3 + dj + 3 gives the four directions the distinct keys 6,
                // 4, 7 and 5.
                if (m_frame.z < 7 && ValueNoise::unit(ValueNoise::hash(m_world.seed() ^ 0x3A7, i, j,
                                                                       di * 3 + dj + 3)) > 0.45)
                    continue;  // only the major roads at a regional scale
                // Not every pair of neighbours is joined; the bounds of an edge that exists
                // replace the rough box.
                if (const auto edge = m_world.edge(lattice, i, j, di, dj)) {
                    if (edge->bounds.intersects(area)) addLine(shapes, edge->points, true);
                }
            }
        }
    }
}

// Each node draws the avenues to its next node in i and in j, so none is drawn twice. Town density
// and lakes are judged at the midpoint, and the whole piece is kept or dropped, so addLine need
// not look for lakes again.
void Painter::avenues(Shapes& shapes) const {
    const QRectF area = m_frame.world(kMargin);
    const double step = MapWorld::kBlockSpacing;
    const auto i0 = static_cast<std::int64_t>(std::floor(area.left() / step)) - 1;
    const auto i1 = static_cast<std::int64_t>(std::floor(area.right() / step)) + 1;
    const auto j0 = static_cast<std::int64_t>(std::floor(area.top() / step)) - 1;
    const auto j1 = static_cast<std::int64_t>(std::floor(area.bottom() / step)) + 1;
    for (auto i = i0; i <= i1; ++i) {
        for (auto j = j0; j <= j1; ++j) {
            const QPointF a = m_world.node(MapWorld::Lattice::Block, i, j);
            for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const QPointF b = m_world.node(MapWorld::Lattice::Block, i + di, j + dj);
                if (!QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(area)) continue;
                const QPointF mid = (a + b) / 2;
                if (urban(mid) < 0.3 || inLake(mid)) continue;
                addLine(shapes, {a, b}, false);
            }
        }
    }
}

// A cell is named by its (i, j) corner, so the extra row and column catch those that start outside
// the tile and reach into it.
void Painter::blocks(Layers& layers) const {
    const QRectF area = m_frame.world(kMargin);
    const double step = MapWorld::kBlockSpacing;
    const auto i0 = static_cast<std::int64_t>(std::floor(area.left() / step)) - 1;
    const auto i1 = static_cast<std::int64_t>(std::floor(area.right() / step)) + 1;
    const auto j0 = static_cast<std::int64_t>(std::floor(area.top() / step)) - 1;
    const auto j1 = static_cast<std::int64_t>(std::floor(area.bottom() / step)) + 1;
    for (auto i = i0; i <= i1; ++i) {
        for (auto j = j0; j <= j1; ++j) quad(layers, i, j);
    }
}

// The corners must go round the shape: the boxes of the two diagonals, 0 to 2 and 1 to 3, together
// enclose all four. Shapes off the tile are dropped.
void Painter::polygon(Shapes& shapes, const std::array<QPointF, 4>& corners) const {
    QRectF bounds(corners[0], corners[2]);
    bounds = bounds.normalized().united(QRectF(corners[1], corners[3]).normalized());
    if (!bounds.intersects(m_frame.world(2))) return;
    QPolygonF shape;
    for (const auto& corner : corners) shape << m_frame.pixel(corner);
    shapes.push_back(std::move(shape));
}

// Fills one cell between avenues with a park, or with streets, small parks and buildings as the
// zoom allows. Sparse cells and those centred in a lake stay empty.
void Painter::quad(Layers& layers, std::int64_t i, std::int64_t j) const {
    using L = MapWorld::Lattice;
    const Quad q{m_world.node(L::Block, i, j), m_world.node(L::Block, i + 1, j),
                 m_world.node(L::Block, i + 1, j + 1), m_world.node(L::Block, i, j + 1)};
    const QRectF bounds =
        QRectF(q.p00, q.p11).normalized().united(QRectF(q.p10, q.p01).normalized());
    if (!bounds.intersects(m_frame.world(kMargin))) return;
    const QPointF centre = q.at(0.5, 0.5);
    const double density = urban(centre);
    if (density < 0.22 || inLake(centre)) return;
    const std::uint64_t h = ValueNoise::hash(m_world.seed() ^ 0x5EED, i, j);
    // Each decision has its own key instead of taking the next number of a sequence, so returning
    // early at a low zoom does not change what higher zooms show. Reusing a key would tie two
    // decisions together.
    const auto unit = [h](std::uint64_t k) {
        return ValueNoise::unit(ValueNoise::hash(h, 0, 0, k));
    };
    const int z = m_frame.z;

    // About one dense cell in 25 becomes a park as a whole. This comes before the zoom test so
    // that such parks show as soon as cells are drawn.
    if (unit(1) < 0.04 && density > 0.45) {
        polygon(layers.parks, {q.p00, q.p10, q.p11, q.p01});
        return;
    }
    if (z < 13) return;

    // The block grid: rows and columns of a spacing chosen per quad, a little uneven.
    double sx = 80 + 80 * unit(2);
    double sy = 80 + 80 * unit(3);
    // Nearly half of the cells get long blocks by stretching one spacing. With sx raised from 100
    // to 190, a cell 800 metres wide has 4.2 columns, rounded to 4.
    if (unit(4) < 0.45) (unit(5) < 0.5 ? sx : sy) *= 1.9;
    const double width = (length(q.p10 - q.p00) + length(q.p11 - q.p01)) / 2;
    const double height = (length(q.p01 - q.p00) + length(q.p11 - q.p10)) / 2;
    const int nx = std::max(1, static_cast<int>(std::lround(width / sx)));
    const int ny = std::max(1, static_cast<int>(std::lround(height / sy)));
    std::vector<double> s(static_cast<std::size_t>(nx) + 1), t(static_cast<std::size_t>(ny) + 1);
    for (int k = 0; k <= nx; ++k)
        s[k] = k == 0 || k == nx ? k / double(nx) : (k + (unit(10 + k) - 0.5) * 0.35) / nx;
    for (int k = 0; k <= ny; ++k)
        t[k] = k == 0 || k == ny ? k / double(ny) : (k + (unit(60 + k) - 0.5) * 0.35) / ny;

    // Streets run from avenue to avenue; a few pieces are missing, and towards a town's edge
    // they thin out. Consecutive pieces are drawn as one line.
    std::vector<QPointF> run;
    const auto flush = [&] {
        if (run.size() >= 2) addLine(layers.roads[Street], run, false);
        run.clear();
    };
    // Uses key and key + 1, which is why callers space their keys by 2. The density limit varies
    // between 0.23 and 0.43, so a town's edge looks ragged. A missing piece ends the current run.
    const auto street = [&](QPointF a, QPointF b, std::uint64_t key) {
        const QPointF mid = (a + b) / 2;
        if (unit(key) < 0.06 || urban(mid) < 0.33 + 0.2 * (unit(key + 1) - 0.5)) {
            flush();
            return;
        }
        if (run.empty()) run.push_back(a);
        run.push_back(b);
    };
    for (int k = 1; k < nx; ++k) {
        if (z < 14 && k != nx / 2) continue;
        for (int l = 0; l < ny; ++l)
            street(q.at(s[k], t[l]), q.at(s[k], t[l + 1]), 1000 + 2 * (k * 64 + l));
        flush();
    }
    for (int l = 1; l < ny; ++l) {
        if (z < 14 && l != ny / 2) continue;
        for (int k = 0; k < nx; ++k)
            street(q.at(s[k], t[l]), q.at(s[k + 1], t[l]), 9000 + 2 * (k * 64 + l));
        flush();
    }
    if (z < 14) return;
    for (int k = 0; k < nx; ++k) {
        for (int l = 0; l < ny; ++l) {
            // Blocks keep separate keys as long as ny is at most 64.
            const std::uint64_t key = 20000 + k * 64 + l;
            const QPointF mid = q.at((s[k] + s[k + 1]) / 2, (t[l] + t[l + 1]) / 2);
            if (unit(key) < 0.05) {
                polygon(layers.parks, {q.at(s[k], t[l]), q.at(s[k + 1], t[l]),
                                       q.at(s[k + 1], t[l + 1]), q.at(s[k], t[l + 1])});
            } else if (z >= 15 && urban(mid) > 0.42) {
                buildings(layers.buildings, q, s[k], s[k + 1], t[l], t[l + 1],
                          ValueNoise::hash(h, k, l, 7));
            }
        }
    }
}

// Fills one block, given as a range of s and t in its cell, with a single large building or with
// rows of houses. Sizes are worked out in metres and converted back through perS and perT.
void Painter::buildings(Shapes& shapes, const Quad& q, double sa, double sb, double ta, double tb,
                        std::uint64_t h) const {
    const auto unit = [h](std::uint64_t k) {
        return ValueNoise::unit(ValueNoise::hash(h, 1, 0, k));
    };
    const double sm = (sa + sb) / 2;
    const double tm = (ta + tb) / 2;
    const double ws = length(q.at(sb, tm) - q.at(sa, tm));
    const double wt = length(q.at(sm, tb) - q.at(sm, ta));
    const double setback = 9;
    // With a setback of 9 on both sides and at least 8 metres left to build on, blocks under 26
    // metres in either direction stay empty.
    if (ws < 2 * setback + 8 || wt < 2 * setback + 8) return;
    // For a block from s = 0.2 to 0.4 that measures 100 metres, one metre is 0.002, so the setback
    // is 0.018.
    const double perS = (sb - sa) / ws;  // parameter per metre
    const double perT = (tb - ta) / wt;
    const double s0 = sa + setback * perS, s1 = sb - setback * perS;
    const double t0 = ta + setback * perT, t1 = tb - setback * perT;
    const double innerS = ws - 2 * setback;
    const double innerT = wt - 2 * setback;

    if (unit(0) < 0.1) {
        // One large building (a warehouse, a market, a school).
        const double inset = 4 + 6 * unit(1);
        polygon(shapes, {q.at(s0 + inset * perS, t0 + inset * perT),
                         q.at(s1 - inset * perS, t0 + inset * perT),
                         q.at(s1 - inset * perS, t1 - inset * perT),
                         q.at(s0 + inset * perS, t1 - inset * perT)});
        return;
    }
    // Lots along the longer side, in one row or two back to back.
    const bool alongS = innerS >= innerT;
    const double along = alongS ? innerS : innerT;
    const double across = alongS ? innerT : innerS;
    const int rows = across > 34 ? 2 : 1;
    // Two rows leave at least 4 metres between them: 40 metres across gives a depth of 18 each,
    // while 60 metres reaches the limit of 22 and leaves 16.
    const double depth = rows == 2 ? std::min(22.0, (across - 4) / 2) : across;
    const double lot = 14 + 12 * unit(2);
    // The lot count is rounded and the length then adjusted so the row fills the side exactly: 100
    // metres with lots of 18 makes 6 lots of 16.7.
    const int lots = std::max(1, static_cast<int>(std::lround(along / lot)));
    const double lotLength = along / lots;
    const auto point = [&](double a, double c) {
        // a metres along the long side, c metres across, from the inner corner.
        return alongS ? q.at(s0 + a * perS, t0 + c * perT) : q.at(s0 + c * perS, t0 + a * perT);
    };
    for (int row = 0; row < rows; ++row) {
        for (int n = 0; n < lots; ++n) {
            // Every lot has three consecutive keys, of which the first leaves about one lot in
            // twelve empty and the second varies the depth.
            const std::uint64_t key = 10 + static_cast<std::uint64_t>(row * 256 + n) * 3;
            if (unit(key) < 0.08) continue;
            const double d = depth * (0.75 + 0.25 * unit(key + 1));
            // Neighbouring houses share their walls.
            const double a0 = n * lotLength + 0.2;
            const double a1 = (n + 1) * lotLength - 0.2;
            // The second row is measured from the far side, so both rows line up with their
            // streets and differences in depth fall in the middle of the block.
            const double c0 = row == 0 ? 0 : across - d;
            const double c1 = row == 0 ? d : across;
            polygon(shapes, {point(a0, c0), point(a1, c0), point(a1, c1), point(a0, c1)});
        }
    }
}

// The zoom limits match the first width above 0 of each class in kRoads; changing one without the
// other collects shapes that are not painted or leaves a class out. Motorways are not cut at
// lakes, unlike the two lattices.
void Painter::gather(Layers& layers) const {
    const int z = m_frame.z;
    if (z >= 11) blocks(layers);
    if (z >= 11) avenues(layers.roads[Avenue]);
    if (z >= 9) lattice(layers.roads[Local], MapWorld::Lattice::Local, MapWorld::kLocalSpacing);
    if (z >= 5) lattice(layers.roads[Trunk], MapWorld::Lattice::Trunk, MapWorld::kTrunkSpacing);
    const QRectF area = m_frame.world(kMargin);
    for (const auto& piece : m_world.motorways()) {
        if (piece.bounds.intersects(area)) addLine(layers.roads[Motorway], piece.points, false);
    }
}
}  // namespace

TileRenderer::TileRenderer(std::uint64_t seed) : m_world(seed) {}

QImage TileRenderer::render(int z, int x, int y, Style style) const {
    const Palette& palette = style == Style::Dark ? kDark : kLight;
    Frame frame;
    frame.z = z;
    frame.metres = MapWorld::kCircumference / (static_cast<double>(kTileSize) * std::ldexp(1.0, z));
    frame.left = x * kTileSize * frame.metres - MapWorld::kCircumference / 2;
    frame.top = MapWorld::kCircumference / 2 - y * kTileSize * frame.metres;

    QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
    const Painter painter(m_world, frame, palette);
    painter.ground(image);
    Layers layers;
    painter.gather(layers);

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette.park);
    for (const auto& park : layers.parks) p.drawPolygon(park);
    p.setBrush(palette.building);
    p.setPen(z >= 16 ? QPen(palette.buildingEdge, 1.0) : Qt::NoPen);
    for (const auto& building : layers.buildings) p.drawPolygon(building);
    p.setBrush(Qt::NoBrush);
    const double edge = z < 10 ? 0.5 : z < 14 ? 0.8 : z < 17 ? 1.0 : 1.4;
    for (int c = 0; c < kRoadClasses; ++c) {
        const double width = widthAt(palette.roads[c].width, z);
        if (width <= 0 || layers.roads[c].empty()) continue;
        p.setPen(QPen(palette.roads[c].casing, width + 2 * edge, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        for (const auto& line : layers.roads[c]) p.drawPolyline(line);
        p.setPen(QPen(palette.roads[c].fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const auto& line : layers.roads[c]) p.drawPolyline(line);
    }
    p.end();
    return image;
}
