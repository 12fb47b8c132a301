/*
 * Computes marker offsets around a centre, with y growing downwards as on screen, so increasing
 * angles run clockwise.
 */
#include "map/internal/fan_out_layout.h"

#include <cmath>
#include <numbers>

QList<QPointF> FanOutLayout::offsets(int count, double radius) {
    QList<QPointF> out;
    if (count <= 0) return out;
    out.reserve(count);
    const double start = -std::numbers::pi / 2.0;  // straight up
    if (count <= kCircleMax) {
        // Four markers are 90 degrees apart: up, right, down, left.
        const double step = 2.0 * std::numbers::pi / count;
        for (int i = 0; i < count; ++i) {
            const double a = start + i * step;
            out.append({radius * std::cos(a), radius * std::sin(a)});
        }
        return out;
    }
    // Archimedean spiral r = radius + growth * angle / 2pi, stepping by arc length.
    double angle = 0.0;
    for (int i = 0; i < count; ++i) {
        const double r = radius + kSpiralGrowth * angle / (2.0 * std::numbers::pi);
        out.append({r * std::cos(start + angle), r * std::sin(start + angle)});
        // Arc length over radius gives the angle: at r = 40 the first step is 30 / 40 = 0.75
        // radians, and the next radius is about 43.6.
        angle += kSpiralSpacing / r;
    }
    return out;
}
