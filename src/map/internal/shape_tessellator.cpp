/*
 * Turns a shape's outline into loose triangles, with no state kept between calls. fill() brings
 * the ring to one winding, cuts off one convex corner after another and closes what remains with a
 * fan. stroke() lays a quad along each segment and a disc on each point, which overlap instead of
 * being cut to fit one another.
 */
#include "map/internal/shape_tessellator.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Twice the signed area of the triangle: (0,0), (1,0), (0,1) gives 1, and swapping the last two
// gives -1.
double cross(QPointF o, QPointF a, QPointF b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
}

bool inTriangle(QPointF p, QPointF a, QPointF b, QPointF c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

}  // namespace

namespace ShapeTessellator {

QList<QPointF> fill(const QPolygonF& ring) {
    std::vector<QPointF> p;
    p.reserve(std::size_t(ring.size()));
    for (const QPointF& q : ring)
        if (p.empty() || q != p.back()) p.push_back(q);
    while (p.size() > 1 && p.front() == p.back()) p.pop_back();
    QList<QPointF> out;
    if (p.size() < 3) return out;
    double area = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const QPointF& u = p[i];
        const QPointF& v = p[(i + 1) % p.size()];
        area += u.x() * v.y() - v.x() * u.y();
    }
    // Once the area is positive, a positive cross() marks a convex corner, which the ear test and
    // inTriangle() both rely on.
    if (area < 0) std::reverse(p.begin(), p.end());

    std::vector<std::size_t> idx(p.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    out.reserve(qsizetype(3 * (p.size() - 2)));
    std::size_t i = 0, misses = 0;
    // misses counts the corners tried since the last ear, so a full round without one ends the
    // loop.
    while (idx.size() > 3 && misses < idx.size()) {
        const std::size_t m = idx.size();
        const QPointF a = p[idx[(i + m - 1) % m]], b = p[idx[i % m]], c = p[idx[(i + 1) % m]];
        bool ear = cross(a, b, c) > 0;
        for (std::size_t j = 0; ear && j < m; ++j) {
            const QPointF& q = p[idx[j]];
            if (q == a || q == b || q == c) continue;
            if (inTriangle(q, a, b, c)) ear = false;
        }
        if (ear) {
            out << a << b << c;
            idx.erase(idx.begin() + std::ptrdiff_t(i % m));
            misses = 0;
            if (i >= idx.size()) i = 0;
        } else {
            ++misses;
            i = (i + 1) % m;
        }
    }
    // Each ear removes one point and the fan covers the rest, so n points give n - 2 triangles: a
    // convex pentagon gives two ears and one last triangle.
    for (std::size_t j = 1; j + 1 < idx.size(); ++j) out << p[idx[0]] << p[idx[j]] << p[idx[j + 1]];
    return out;
}

QList<QPointF> stroke(const QPolygonF& line, bool closed, double width, int discSegments) {
    QList<QPointF> out;
    if (line.isEmpty() || width <= 0) return out;
    const double r = width / 2.0;
    const qsizetype n = line.size();
    // A single point has no segments and becomes a dot, drawn by its disc alone; a closed pair
    // gets its one segment once.
    const qsizetype segments = closed && n > 2 ? n : n - 1;
    out.reserve(segments * 6 + n * discSegments * 3);
    for (qsizetype i = 0; i < segments; ++i) {
        const QPointF a = line[i], b = line[(i + 1) % n];
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        if (len <= 0) continue;
        // From (0,0) to (10,0) with width 4 this is (0,2), so the quad spans y from -2 to 2.
        const QPointF nrm(-d.y() / len * r, d.x() / len * r);
        out << a + nrm << a - nrm << b + nrm << b + nrm << a - nrm << b - nrm;
    }
    // Round joins and caps: a disc on every point.
    std::vector<QPointF> disc(std::size_t(discSegments) + 1);
    for (int k = 0; k <= discSegments; ++k) {
        const double t = 2.0 * std::numbers::pi * k / discSegments;
        disc[std::size_t(k)] = QPointF(std::cos(t) * r, std::sin(t) * r);
    }
    for (const QPointF& c : line)
        for (int k = 0; k < discSegments; ++k)
            out << c << c + disc[std::size_t(k)] << c + disc[std::size_t(k) + 1];
    return out;
}

}  // namespace ShapeTessellator
