#pragma once

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QSGRenderNode>

class QQuickWindow;

// A map shape under the software renderer, which draws no geometry nodes of its own: paints
// a path with the renderer's painter, through the node's matrix (the camera's transform of a
// level's pixels, see ShapeGeometry). The pen's width is in the path's units, so that it comes
// out right on screen after the transform.
//
// A shape that is small on screen (kMaxPictureSide) is painted once into a picture at the
// scale it is shown at, and the picture is what later frames draw: a pan only moves it, so
// many small shapes (geofences) cost a copy each instead of a fill and a stroke. The label
// is drawn by the same node, so that a labelled shape is one node for the renderer. A new scale,
// path or look paints it again; a large shape is painted directly every frame, an open line
// only along the segments that come near the screen.
class ShapePaintNode : public QSGRenderNode {
public:
    static constexpr int kMaxPictureSide = 512;

    explicit ShapePaintNode(QQuickWindow* window) : window_(window) {}

    void setPath(const QPainterPath& path, const QRectF& bounds);
    void setStyle(const QPen& pen, const QBrush& brush);
    // The points of an open line, for drawing only its part on screen when it is large.
    void setOpenLine(const QPolygonF& points) { line_ = points; }
    // A picture drawn upright and unscaled, centred on `centre` (in the path's units), with
    // `scale` the view's pixels per unit (for the node's bounds).
    void setLabel(const QImage& label, QPointF centre, double scale);
    const QImage& label() const { return label_; }

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return rect_; }

private:
    void paintShape(QPainter* painter) const;
    // The runs of line_ whose segments come near `visible` (in the path's units).
    QPainterPath visiblePart(const QRectF& visible) const;
    void updateRect();
    void paintLabel(QPainter* painter, const QTransform& m) const;

    QQuickWindow* window_;
    QImage picture_;
    double pictureScale_ = 0;
    QPointF pictureOrigin_;  // the picture's top left, in the path's units
    QPainterPath path_;
    QPolygonF line_;
    QRectF bounds_;
    QRectF rect_;
    QImage label_;
    QPointF labelCentre_;
    double labelScale_ = 1;
    QPen pen_ = Qt::NoPen;
    QBrush brush_;
};
