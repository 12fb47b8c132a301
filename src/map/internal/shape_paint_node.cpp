#include "map/internal/shape_paint_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

void ShapePaintNode::setPath(const QPainterPath& path, const QRectF& bounds) {
    path_ = path;
    bounds_ = bounds;
    const double half = pen_.style() == Qt::NoPen ? 0.0 : pen_.widthF() / 2.0 + 1.0;
    rect_ = bounds_.adjusted(-half, -half, half, half);
    markDirty(DirtyMaterial);
}

void ShapePaintNode::setStyle(const QPen& pen, const QBrush& brush) {
    pen_ = pen;
    brush_ = brush;
    setPath(path_, bounds_);
}

void ShapePaintNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter || path_.isEmpty()) return;
    const QRegion* clip = state->clipRegion();
    if (clip && !clip->isEmpty()) painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen_);
    painter->setBrush(brush_);
    painter->drawPath(path_);
}
