#include "map/map_shape_item.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTransformNode>
#include <cmath>

#include "map/internal/shape_paint_node.h"
#include "map/internal/shape_tessellator.h"
#include "map/map_polygon.h"
#include "map/web_mercator.h"

namespace {

// The nodes of one shape: the camera's transform over the shape (a painted path, or fill and
// stroke triangles), and the label's own translation, so that it stays upright and unscaled.
// The root is a transform node of its own (the identity): the software renderer, when only the
// camera's transform changed, takes the state of the changed node's parent, and it keeps that
// state only for transform, clip and opacity nodes; under a plain node a pan lost every
// transform above the shape (the map's place in the window) and drew it off its map.
class ShapeRootNode : public QSGTransformNode {
public:
    QSGTransformNode* camera = nullptr;
    ShapePaintNode* painted = nullptr;
    QSGGeometryNode* fill = nullptr;
    QSGGeometryNode* stroke = nullptr;
    QSGTransformNode* labelAt = nullptr;
    QSGSimpleTextureNode* label = nullptr;
    QSizeF labelSize;
    QPointF labelCentre;  // in the level's units
    int level = -1;
    double strokeScale = 0;
    quint64 pathRevision = 0;
    quint64 styleRevision = 0;
};

QSGGeometryNode* trianglesNode(const QList<QPointF>& triangles, const QColor& color,
                               QSGGeometryNode* node) {
    if (!node) {
        node = new QSGGeometryNode;
        node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        node->setMaterial(new QSGFlatColorMaterial);
    }
    auto* geometry =
        new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), int(triangles.size()));
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::Point2D* v = geometry->vertexDataAsPoint2D();
    for (const QPointF& p : triangles) (v++)->set(float(p.x()), float(p.y()));
    node->setGeometry(geometry);
    static_cast<QSGFlatColorMaterial*>(node->material())->setColor(color);
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

QImage labelImage(const QString& text, const QFont& font, const QColor& color, qreal dpr) {
    const QFontMetricsF metrics(font);
    const QSizeF size = metrics.size(0, text) + QSizeF(2, 2);
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    return image;
}

}  // namespace

MapShapeItem::MapShapeItem(QQuickItem* parent)
    : QQuickItem(parent), follower_(this, [this] { update(); }) {
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
    connect(this, &MapShapeItem::shapeChanged, this, [this] {
        ++styleRevision_;
        update();
    });
    follower_.attach();
}

void MapShapeItem::setPath(const QList<QGeoCoordinate>& p) {
    path_ = p;
    points_.clear();
    for (const auto& c : p)
        if (c.isValid()) points_.append(c);
    geometryDirty_ = true;
    ++pathRevision_;
    emit shapeChanged();
}

QPolygonF MapShapeItem::screenPath() const {
    QPolygonF out;
    MapView* map = follower_.map();
    if (!map) return out;
    out.reserve(points_.size());
    for (const auto& c : points_) out.append(map->coordinateToScreen(c));
    return out;
}

QSGNode* MapShapeItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<ShapeRootNode*>(old);
    MapView* view = map();
    if (geometryDirty_) {
        closed_ = style().closed;
        geometry_.setPoints(points_, closed_);
        geometryDirty_ = false;
    }
    if (!view || !window() || geometry_.size() < (closed_ ? 3 : 2)) {
        delete root;
        return nullptr;
    }
    if (!root) {
        root = new ShapeRootNode;
        root->camera = new QSGTransformNode;
        root->appendChildNode(root->camera);
    }

    const MapCamera& camera = view->camera();
    const int level = ShapeGeometry::levelFor(camera.zoom());
    const double k = camera.scale() / WebMercator::worldSize(level);
    const QTransform transform = geometry_.levelTransform(camera, level);
    root->camera->setMatrix(QMatrix4x4(transform));

    const bool newPoints = root->level != level || root->pathRevision != pathRevision_;
    const bool newStyle = root->styleRevision != styleRevision_;
    const bool newScale = root->strokeScale != k;
    const auto placeLabel = [&] {
        if (!root->labelAt) return;
        const QPointF at = transform.map(root->labelCentre);
        QMatrix4x4 m;
        m.translate(float(std::round(at.x() - root->labelSize.width() / 2.0)),
                    float(std::round(at.y() - root->labelSize.height() / 2.0)));
        root->labelAt->setMatrix(m);
    };
    if (!newPoints && !newStyle && !newScale) {
        // A pan: the transforms are all that changes.
        placeLabel();
        return root;
    }
    const Style s = style();
    const QPolygonF& points = geometry_.pointsAt(level);
    if (newPoints) root->labelCentre = MapPolygon::centroid(points);
    const bool stroked = s.strokeWidth > 0 && s.stroke.alpha() > 0;
    const bool filled = s.closed && s.fill.alpha() > 0;
    const bool software =
        window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;

    if (software) {
        if (!root->painted) {
            root->painted = new ShapePaintNode(window());
            root->camera->appendChildNode(root->painted);
        }
        if (newStyle || newScale) {
            root->painted->setStyle(stroked ? QPen(s.stroke, s.strokeWidth / k, Qt::SolidLine,
                                                   s.closed ? Qt::FlatCap : Qt::RoundCap,
                                                   s.closed ? Qt::MiterJoin : Qt::RoundJoin)
                                            : QPen(Qt::NoPen),
                                    filled ? QBrush(s.fill) : QBrush(Qt::NoBrush));
        }
        if (newPoints) {
            QPainterPath path;
            path.addPolygon(points);
            if (s.closed) path.closeSubpath();
            root->painted->setPath(path, geometry_.boundsAt(level));
            root->painted->setOpenLine(s.closed ? QPolygonF() : points);
        }
    } else {
        if (filled && (newPoints || newStyle || !root->fill)) {
            const bool added = !root->fill;
            root->fill = trianglesNode(ShapeTessellator::fill(points), s.fill, root->fill);
            if (added) root->camera->prependChildNode(root->fill);
        } else if (!filled && root->fill) {
            delete root->fill;
            root->fill = nullptr;
        }
        if (stroked && (newPoints || newStyle || newScale || !root->stroke)) {
            const bool added = !root->stroke;
            root->stroke =
                trianglesNode(ShapeTessellator::stroke(points, s.closed, s.strokeWidth / k),
                              s.stroke, root->stroke);
            if (added) root->camera->appendChildNode(root->stroke);
        } else if (!stroked && root->stroke) {
            delete root->stroke;
            root->stroke = nullptr;
        }
    }

    // The label: one picture per text and look, centred on the centroid; the software
    // renderer's node draws it with the shape.
    const bool labelled = s.closed && !s.label.isEmpty();
    if (software) {
        if (newStyle)
            root->painted->setLabel(labelled ? labelImage(s.label, s.labelFont, s.labelColor,
                                                          window()->effectiveDevicePixelRatio())
                                             : QImage(),
                                    root->labelCentre, k);
        else
            root->painted->setLabel(root->painted->label(), root->labelCentre, k);
    }
    if ((!labelled || software) && root->labelAt) {
        delete root->labelAt;  // with its texture node
        root->labelAt = nullptr;
        root->label = nullptr;
    }
    if (labelled && !software) {
        if (!root->labelAt) {
            root->labelAt = new QSGTransformNode;
            root->label = new QSGSimpleTextureNode;
            root->label->setOwnsTexture(true);
            root->label->setFiltering(QSGTexture::Linear);
            root->labelAt->appendChildNode(root->label);
            root->labelAt->setFlag(QSGNode::OwnedByParent);
            root->appendChildNode(root->labelAt);
        }
        if (newStyle || !root->label->texture()) {
            const QImage image = labelImage(s.label, s.labelFont, s.labelColor,
                                            window()->effectiveDevicePixelRatio());
            root->label->setTexture(window()->createTextureFromImage(image));
            root->labelSize = image.deviceIndependentSize();
            root->label->setRect(QRectF(QPointF(0, 0), root->labelSize));
        }
    }
    placeLabel();

    root->level = level;
    root->strokeScale = k;
    root->pathRevision = pathRevision_;
    root->styleRevision = styleRevision_;
    return root;
}

void MapShapeItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged) follower_.attach();
}
