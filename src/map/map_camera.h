#pragma once

#include <QGeoCoordinate>
#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "map/geo_bounds.h"

// The camera of a map as a value: centre (in world units), fractional zoom, rotation in
// degrees (clockwise) and the viewport size in pixels. Converts between coordinates, world
// units and screen pixels; knows nothing of items or windows.
class MapCamera {
public:
    static constexpr double kMinimumZoom = 3.0;
    static constexpr double kMaximumZoom = 22.0;

    MapCamera() = default;
    MapCamera(QPointF centerWorld, double zoom, double rotation, QSizeF viewport)
        : center_(centerWorld), zoom_(zoom), rotation_(rotation), viewport_(viewport) {}

    QPointF centerWorld() const { return center_; }
    QGeoCoordinate center() const;
    double zoom() const { return zoom_; }
    double rotation() const { return rotation_; }
    QSizeF viewport() const { return viewport_; }
    // Pixels per world unit.
    double scale() const;

    void setCenterWorld(QPointF world);
    void setCenter(const QGeoCoordinate& c);
    void setZoom(double zoom, double minimum = kMinimumZoom, double maximum = kMaximumZoom);
    void setRotation(double degrees) { rotation_ = degrees; }
    void setViewport(QSizeF size) { viewport_ = size; }

    QPointF worldToScreen(QPointF world) const;
    QPointF screenToWorld(QPointF screen) const;
    QPointF coordinateToScreen(const QGeoCoordinate& c) const;
    QGeoCoordinate screenToCoordinate(QPointF screen) const;

    // Zoom about a fixed screen point: the world point under `anchor` stays under it.
    void zoomAround(QPointF anchor, double newZoom, double minimum = kMinimumZoom,
                    double maximum = kMaximumZoom);
    // Moves the map by a screen-space delta (drag).
    void panBy(QPointF screenDelta);

    // The centre and zoom that show `bounds` inside the viewport less `insets` (pixels kept
    // free on each side, for what covers the map there), at most `maxZoom` when given. The box
    // is centred in what is left. Rotation is ignored (the box is fitted unrotated). A box
    // without extent gets `maxZoom` or, without one, the highest zoom.
    struct Fit {
        QPointF centerWorld;
        double zoom;
    };
    Fit fit(const GeoBounds& bounds, const QMarginsF& insets, std::optional<double> maxZoom,
            double minimum = kMinimumZoom, double maximum = kMaximumZoom) const;
    // The same with `padding` pixels on every side.
    Fit fit(const GeoBounds& bounds, double padding, std::optional<double> maxZoom,
            double minimum = kMinimumZoom, double maximum = kMaximumZoom) const {
        return fit(bounds, QMarginsF(padding, padding, padding, padding), maxZoom, minimum,
                   maximum);
    }

    // World-unit box covering the viewport (the bounding box of its four corners).
    void visibleWorldBox(double* x0, double* y0, double* x1, double* y1) const;

    static QPointF toWorld(const QGeoCoordinate& c);
    static QGeoCoordinate toCoordinate(QPointF world);

private:
    QPointF center_{0.5, 0.5};
    double zoom_ = kMinimumZoom;
    double rotation_ = 0.0;
    QSizeF viewport_;
};
