/*
 * Draws a round handle and turns mouse drags on it into edits of a circle. A press records where
 * it began, movement as far as the tap slop starts the drag, and each move from then on is
 * converted to a coordinate and handed to the editor. A mouse release, a lost grab or release()
 * ends the drag.
 */
#include "map/internal/circle_handle.h"

#include <QMouseEvent>
#include <QPainter>

#include "map/circle_editor.h"
#include "map/circle_editor_layer.h"
#include "map/map_view.h"

CircleHandle::CircleHandle(CircleEditorLayer* layer, CircleEditor* editor, Kind kind)
    : QQuickPaintedItem(layer), layer_(layer), editor_(editor), kind_(kind) {
    setSize({kBox, kBox});
    // Qt Quick items accept no mouse buttons by default, so without this no press would arrive.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

MapView* CircleHandle::map() const {
    return layer_->map();
}

void CircleHandle::release() {
    editor_ = nullptr;
    pressed_ = dragging_ = false;
}

void CircleHandle::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, height() / 2);
    if (kind_ == Kind::Centre) {
        p->setPen(QPen(QColor(33, 33, 33), 3));
        p->setBrush(QColor(255, 255, 255, 200));
        p->drawEllipse(c, 10, 10);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(33, 33, 33));
        p->drawEllipse(c, 3, 3);
    } else {
        p->setPen(QPen(QColor(33, 33, 33), 3));
        p->setBrush(Qt::white);
        p->drawEllipse(c, 8, 8);
    }
}

void CircleHandle::mousePressEvent(QMouseEvent* e) {
    // A drag on a handle edits the circle; the map must not take it over as a pan.
    setKeepMouseGrab(true);
    pressed_ = true;
    dragging_ = false;
    pressScene_ = e->scenePosition();
    // A press 4 pixels right of the middle stores -4 in x; added to later pointer positions, it
    // gives where the middle belongs.
    grabOffset_ = mapToScene(QPointF(width() / 2, height() / 2)) - pressScene_;
    e->accept();
}

void CircleHandle::mouseMoveEvent(QMouseEvent* e) {
    MapView* view = map();
    // The editor is null after release() and also once it is destroyed, as QPointer clears itself.
    if (!pressed_ || !view || !editor_) return;
    if (!dragging_) {
        // Measured from the press point, not from the last move, so slow movement still adds up to
        // a drag.
        if (QLineF(e->scenePosition(), pressScene_).length() < MapView::kTapSlop) return;
        dragging_ = true;
    }
    const QGeoCoordinate to =
        view->screenToCoordinate(view->mapFromScene(e->scenePosition() + grabOffset_));
    if (kind_ == Kind::Centre)
        editor_->moveCentre(to);
    else
        editor_->dragRadiusTo(to);
    e->accept();
}

void CircleHandle::mouseReleaseEvent(QMouseEvent* e) {
    pressed_ = dragging_ = false;
    e->accept();
}

// The grab can be lost without a release event, so the press has to end here too.
void CircleHandle::mouseUngrabEvent() {
    pressed_ = dragging_ = false;
}
