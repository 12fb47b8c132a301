/*
 * Draws a polygon handle and turns mouse input on it into edits: dragging a vertex moves it,
 * holding it still removes it, and dragging an edge handle inserts a vertex and moves that one.
 * The press state decides between drag and long press, and whichever comes first rules out the
 * other.
 */
#include "map/internal/polygon_handle.h"

#include <QMouseEvent>
#include <QPainter>

#include "base/scheduler.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map/polygon_editor_layer.h"

PolygonHandle::PolygonHandle(PolygonEditorLayer* layer, PolygonEditor* editor)
    : QQuickPaintedItem(layer), layer_(layer), editor_(editor) {
    setSize({kBox, kBox});
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

MapView* PolygonHandle::map() const {
    return layer_->map();
}

void PolygonHandle::release() {
    editor_ = nullptr;
    pressed_ = dragging_ = false;
    draggedVertex_ = -1;
    longPress_.reset();
}

void PolygonHandle::setRole(Kind kind, int index) {
    if (kind == kind_ && index == index_) return;
    kind_ = kind;
    index_ = index;
    // The two kinds are drawn differently, so a new role needs a repaint.
    update();
}

void PolygonHandle::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    if (kind_ == Kind::Vertex) {
        p->setPen(QPen(QColor(33, 33, 33), 3));
        p->setBrush(Qt::NoBrush);
        p->drawRect(QRectF(c.x() - 10, c.y() - 10, 20, 20));
    } else {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(158, 158, 158));
        p->drawEllipse(c, 7.5, 7.5);
    }
}

void PolygonHandle::mousePressEvent(QMouseEvent* e) {
    // A drag on a handle edits the polygon; the map must not take it over as a pan.
    setKeepMouseGrab(true);
    pressed_ = true;
    dragging_ = false;
    // An edge handle has no vertex to move until its drag inserts one, hence -1.
    draggedVertex_ = kind_ == Kind::Vertex ? index_ : -1;
    pressScene_ = e->scenePosition();
    MapView* view = map();
    if (kind_ == Kind::Vertex && view) {
        longPress_ =
            view->scheduler()->singleShot(std::chrono::milliseconds(MapView::kLongPressMs), [this] {
                // The timer may fire after the situation has changed, so the press, the absence of
                // a drag and the editor are checked again.
                if (!pressed_ || dragging_ || !editor_) return;
                // Ends the press before the vertex goes, so further moves of the held pointer edit
                // nothing.
                pressed_ = false;
                editor_->removeVertex(index_);
            });
    }
    e->accept();
}

void PolygonHandle::mouseMoveEvent(QMouseEvent* e) {
    MapView* view = map();
    if (!pressed_ || !view || !editor_) return;
    if (!dragging_) {
        if (QLineF(e->scenePosition(), pressScene_).length() < MapView::kTapSlop) return;
        dragging_ = true;
        // A drag rules out the long press, which would otherwise remove the vertex being moved.
        longPress_.reset();
        // Runs once per drag, as dragging_ is already set. The new vertex's index is kept apart
        // from index_, which setRole can change.
        if (kind_ == Kind::Edge) draggedVertex_ = editor_->insertAtEdge(index_);
    }
    // A negative index means there is no vertex to move.
    if (draggedVertex_ >= 0)
        editor_->moveVertex(draggedVertex_,
                            view->screenToCoordinate(view->mapFromScene(e->scenePosition())));
    e->accept();
}

void PolygonHandle::mouseReleaseEvent(QMouseEvent* e) {
    pressed_ = dragging_ = false;
    draggedVertex_ = -1;
    longPress_.reset();
    e->accept();
}

// A lost grab may bring no release event; without this reset the long press could still fire.
void PolygonHandle::mouseUngrabEvent() {
    pressed_ = dragging_ = false;
    draggedVertex_ = -1;
    longPress_.reset();
}
