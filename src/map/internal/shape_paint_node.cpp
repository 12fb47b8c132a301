/*
 * Paints one map shape and its label with the software renderer's painter. setPath(), setStyle()
 * and setLabel() store what to draw and refit rect_ around it; render() then chooses, by the size
 * on screen, between drawing the path directly and copying a cached picture of it. That picture
 * depends on the path, pen, brush and scale alone, so a new path or style drops it while a new
 * label, opacity or position leaves it valid. The label goes on last in both cases.
 */
#include "map/internal/shape_paint_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <cmath>

void ShapePaintNode::setPath(const QPainterPath& path, const QRectF& bounds) {
    path_ = path;
    bounds_ = bounds;
    // A null picture makes render() paint again even at an unchanged scale. line_ is left as it
    // is, so the caller has to renew it together with the path of an open line.
    picture_ = QImage();
    updateRect();
}

void ShapePaintNode::setLabel(const QImage& label, QPointF centre, double scale) {
    if (label.cacheKey() == label_.cacheKey() && centre == labelCentre_ && scale == labelScale_)
        return;
    label_ = label;
    labelCentre_ = centre;
    // updateRect() divides by this, so zero or less becomes 1.
    labelScale_ = scale > 0 ? scale : 1;
    updateRect();
}

void ShapePaintNode::updateRect() {
    const double half = pen_.style() == Qt::NoPen ? 0.0 : pen_.widthF() / 2.0 + 1.0;
    rect_ = bounds_.adjusted(-half, -half, half, half);
    if (!label_.isNull()) {
        // The label keeps its size on screen, so in path units it shrinks as the scale grows: 100
        // x 20 at scale 2 covers 50 x 10 units.
        const QSizeF size = label_.deviceIndependentSize() / labelScale_;
        rect_ |= QRectF(labelCentre_ - QPointF(size.width(), size.height()) / 2.0, size)
                     .adjusted(-2, -2, 2, 2);
    }
    markDirty(DirtyMaterial);
}

void ShapePaintNode::setStyle(const QPen& pen, const QBrush& brush) {
    pen_ = pen;
    brush_ = brush;
    // Setting the same path again drops the picture made with the old pen and brush and refits
    // rect_ to the new pen width.
    setPath(path_, bounds_);
}

void ShapePaintNode::paintShape(QPainter* painter) const {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen_);
    painter->setBrush(brush_);
    painter->drawPath(path_);
}

QPainterPath ShapePaintNode::visiblePart(const QRectF& visible) const {
    const double margin = pen_.widthF() + 1.0;
    const QRectF near = visible.adjusted(-margin, -margin, margin, margin);
    QPainterPath out;
    bool drawing = false;
    for (qsizetype i = 0; i + 1 < line_.size(); ++i) {
        const QPointF a = line_[i], b = line_[i + 1];
        const QRectF box = QRectF(a, b).normalized();
        if (!box.intersects(near) && !(box.width() == 0 && near.contains(a))) {
            drawing = false;
            continue;
        }
        // A new subpath starts only after a skipped segment, so neighbours that are both kept stay
        // joined.
        if (!drawing) out.moveTo(a);
        out.lineTo(b);
        drawing = true;
    }
    return out;
}

void ShapePaintNode::render(const RenderState* state) {
    auto* painter = static_cast<QPainter*>(
        window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
    if (!painter || path_.isEmpty()) return;
    const QRegion* clip = state->clipRegion();
    if (clip && !clip->isEmpty()) painter->setClipRegion(*clip, Qt::ReplaceClip);
    const QTransform m = matrix()->toTransform();
    // Opacity is set on the target painter and not baked into the picture, so a fade can reuse it.
    painter->setOpacity(inheritedOpacity());

    // Device pixels per unit of the path (the transform is a rotation and a uniform scale).
    const double scale = std::sqrt(std::abs(m.determinant()));
    const double half = pen_.style() == Qt::NoPen ? 0.0 : pen_.widthF() / 2.0 + 1.0;
    const QRectF shape = bounds_.adjusted(-half, -half, half, half);
    const QSizeF shown = shape.size() * scale;
    // A shape of 300 x 200 units, border included, gets a picture at scale 1.5 (450 x 300) and is
    // painted directly at scale 2 (600 x 400). A zero scale has to leave here too, since the
    // picture branch divides by it.
    if (scale <= 0 || shown.width() > kMaxPictureSide || shown.height() > kMaxPictureSide) {
        painter->setTransform(m);
        bool invertible = false;
        const QTransform inverse = m.inverted(&invertible);
        const QPaintDevice* target = painter->device();
        const QRectF device(0, 0, target->width() / target->devicePixelRatio(),
                            target->height() / target->devicePixelRatio());
        const QRectF visible = invertible ? inverse.mapRect(device) : QRectF();
        if (!line_.isEmpty() && invertible && !visible.contains(bounds_)) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(pen_);
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(visiblePart(visible));
        } else {
            paintShape(painter);
        }
        paintLabel(painter, m);
        return;
    }
    if (picture_.isNull() || pictureScale_ != scale) {
        pictureScale_ = scale;
        pictureOrigin_ = shape.topLeft();
        picture_ =
            QImage(QSize(int(std::ceil(shown.width())) + 1, int(std::ceil(shown.height())) + 1),
                   QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        QPainter p(&picture_);
        p.scale(scale, scale);
        p.translate(-pictureOrigin_);
        paintShape(&p);
    }
    // The picture's pixels are device pixels: undo the scale, keep the rotation and the place.
    QTransform t = QTransform::fromScale(1.0 / scale, 1.0 / scale) * m;
    const bool turned = std::abs(t.m12()) > 1e-9 || std::abs(t.m21()) > 1e-9;
    if (!turned) t = QTransform::fromTranslate(std::round(t.dx()), std::round(t.dy()));
    painter->setTransform(t);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, turned);
    painter->drawImage(pictureOrigin_ * scale, picture_);
    paintLabel(painter, m);
}

void ShapePaintNode::paintLabel(QPainter* painter, const QTransform& m) const {
    if (label_.isNull()) return;
    // Only the centre goes through the node's transform; the reset below then keeps the map's
    // rotation and scale off the label itself.
    const QPointF at = m.map(labelCentre_);
    const QSizeF size = label_.deviceIndependentSize();
    painter->setTransform(QTransform());
    painter->drawImage(
        QPointF(std::round(at.x() - size.width() / 2.0), std::round(at.y() - size.height() / 2.0)),
        label_);
}
