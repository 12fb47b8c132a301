#pragma once

#include <QList>
#include <QPointF>

// Where the markers of a cluster that cannot be split any more are spread around its centre:
// up to 8 evenly on a circle, more along a spiral that keeps neighbours about `spacing` apart.
// Offsets are in pixels from the centre, the first one straight above it, then clockwise.
class FanOutLayout {
public:
    static constexpr int kCircleMax = 8;
    static constexpr double kCircleRadius = 40.0;
    static constexpr double kSpiralSpacing = 30.0;  // the layout box of a marker
    static constexpr double kSpiralGrowth = 30.0;   // radius gained per turn

    static QList<QPointF> offsets(int count, double radius = kCircleRadius);
};
