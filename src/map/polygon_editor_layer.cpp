#include "map/polygon_editor_layer.h"

#include "map/internal/polygon_handle.h"

PolygonEditorLayer::~PolygonEditorLayer() {
    qDeleteAll(handles_);
}

void PolygonEditorLayer::setEditor(PolygonEditor* e) {
    // (A destroyed editor already reads as null here, hence `connections_`.)
    if (e == editor_ && (e || connections_.isEmpty())) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    dropHandles();
    editor_ = e;
    if (e) {
        connections_ << connect(e, &PolygonEditor::pointsChanged, this, [this] { polish(); });
        connections_ << connect(e, &QObject::destroyed, this, [this] { setEditor(nullptr); });
    }
    emit editorChanged();
    polish();
}

void PolygonEditorLayer::dropHandles() {
    // A handle may be the one whose event handler is running (a drag whose change made the
    // caller swap editors), so it leaves the scene now and is deleted later.
    for (PolygonHandle* h : handles_) {
        h->release();
        h->setVisible(false);
        h->setParentItem(nullptr);
        h->deleteLater();
    }
    handles_.clear();
}

void PolygonEditorLayer::updatePolish() {
    MapView* view = map();
    std::size_t used = 0;
    if (view && editor_) {
        const auto place = [&](PolygonHandle::Kind kind, int index, const QGeoCoordinate& c) {
            if (used == handles_.size()) handles_.push_back(new PolygonHandle(this, editor_));
            PolygonHandle* h = handles_[used++];
            h->setRole(kind, index);
            h->setVisible(true);
            const QPointF s = view->coordinateToScreen(c);
            h->setPosition(
                QPointF(s.x() - PolygonHandle::kBox / 2, s.y() - PolygonHandle::kBox / 2));
        };
        // Edge handles first, so that vertex handles lie on top of them.
        const auto edges = editor_->edgeHandles();
        for (int i = 0; i < edges.size(); ++i)
            place(PolygonHandle::Kind::Edge, i, edges[i].position);
        const auto& pts = editor_->points();
        for (int i = 0; i < pts.size(); ++i) place(PolygonHandle::Kind::Vertex, i, pts[i]);
    }
    for (std::size_t k = used; k < handles_.size(); ++k) handles_[k]->setVisible(false);
}
