#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QSGRenderNode>

class QQuickWindow;

// A map shape under the software renderer, which draws no geometry nodes of its own: paints
// a path with the renderer's painter, through the node's matrix (the camera's transform of a
// level's pixels, see ShapeGeometry). The pen's width is in the path's units, so that it comes
// out right on screen after the transform.
class ShapePaintNode : public QSGRenderNode {
public:
    explicit ShapePaintNode(QQuickWindow* window) : window_(window) {}

    void setPath(const QPainterPath& path, const QRectF& bounds);
    void setStyle(const QPen& pen, const QBrush& brush);

    void render(const RenderState* state) override;
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return rect_; }

private:
    QQuickWindow* window_;
    QPainterPath path_;
    QRectF bounds_;
    QRectF rect_;
    QPen pen_ = Qt::NoPen;
    QBrush brush_;
};
