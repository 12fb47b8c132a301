#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

// The invented landscape behind the map tiles, in Web-Mercator metres (x east, y north):
// the fleet's cities with towns and villages around them, lakes, rivers and woods, and the
// road network (motorways between the cities, trunk and local roads between towns and
// villages, avenues around city blocks). Everything is a pure function of the point and the
// seed, so any tile can be drawn on its own and neighbouring tiles meet exactly.
class MapWorld {
public:
    static constexpr double kCircumference = 40075016.685578488;
    // Lattice spacings in metres: towns with trunk roads, villages with local roads, and the
    // avenues that enclose a city's blocks.
    static constexpr double kTrunkSpacing = 70000;
    static constexpr double kLocalSpacing = 14000;
    static constexpr double kBlockSpacing = 1000;
    // Water where lake() is above this level.
    static constexpr double kLakeLevel = 0.69;

    struct Place {
        QPointF centre;
        double radius = 0;
    };
    struct Polyline {
        std::vector<QPointF> points;
        QRectF bounds;
    };
    enum class Lattice { Trunk, Local, Block };

    explicit MapWorld(std::uint64_t seed);

    static QPointF project(double latitude, double longitude);

    // The cities, towns and villages whose area reaches into `area`.
    std::vector<Place> places(const QRectF& area) const;
    // 0 in the open country, 1 in a dense town; `nearby` is places() of an area holding the
    // point.
    double urban(double x, double y, const std::vector<Place>& nearby) const;
    double urban(double x, double y) const;
    // Water where above kLakeLevel; `urban` is urban(x, y) (towns keep lakes away).
    double lake(double x, double y, double urban) const;
    // Near 0 on a river's centre line; rivers only run where riverMask() is near 1.
    double river(double x, double y) const;
    double riverMask(double x, double y) const;
    // Woods where high (about 0.6 and up).
    double woods(double x, double y) const;
    bool inLake(const QPointF& p, const std::vector<Place>& nearby) const {
        return lake(p.x(), p.y(), urban(p.x(), p.y(), nearby)) > kLakeLevel;
    }

    QPointF node(Lattice lattice, std::int64_t i, std::int64_t j) const;
    // The road from node (i, j) to node (i + di, j + dj), when there is one (di, dj in
    // {0, 1}, plus the anti-diagonal di = 1, dj = -1). Ends exactly at both nodes.
    std::optional<Polyline> edge(Lattice lattice, std::int64_t i, std::int64_t j, int di,
                                 int dj) const;
    std::uint64_t seed() const { return m_seed; }

    // Motorways in pieces of a few kilometres, each with its bounds.
    const std::vector<Polyline>& motorways() const { return m_motorways; }

private:
    std::optional<Place> town(std::int64_t i, std::int64_t j) const;
    std::optional<Place> village(std::int64_t i, std::int64_t j) const;
    bool nearCity(const QPointF& p, double factor) const;
    // Distance from a city's centre to its ring road in the given direction (radians).
    double ringRadius(std::size_t city, double angle) const;
    std::vector<QPointF> curvy(QPointF a, QPointF b, std::uint64_t key, int levels,
                               double amplitude) const;
    void addMotorway(const std::vector<QPointF>& points);

    std::uint64_t m_seed;
    std::vector<Place> m_cities;
    std::vector<Polyline> m_motorways;
};
