#include "map/circle_editor_layer.h"

#include "map/internal/circle_handle.h"

CircleEditorLayer::~CircleEditorLayer() {
    delete centre_;
    delete radius_;
}

void CircleEditorLayer::setEditor(CircleEditor* e) {
    // (A destroyed editor already reads as null here, hence `connections_`.)
    if (e == editor_ && (e || connections_.isEmpty())) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    dropHandles();
    editor_ = e;
    if (e) {
        connections_ << connect(e, &CircleEditor::circleChanged, this, [this] { polish(); });
        connections_ << connect(e, &QObject::destroyed, this, [this] { setEditor(nullptr); });
        centre_ = new CircleHandle(this, e, CircleHandle::Kind::Centre);
        radius_ = new CircleHandle(this, e, CircleHandle::Kind::Radius);
        centre_->setVisible(false);
        radius_->setVisible(false);
    }
    emit editorChanged();
    polish();
}

void CircleEditorLayer::dropHandles() {
    // A handle may be the one whose event handler is running (a drag whose change made the
    // caller swap editors), so it leaves the scene now and is deleted later.
    for (CircleHandle* h : {centre_, radius_}) {
        if (!h) continue;
        h->release();
        h->setVisible(false);
        h->setParentItem(nullptr);
        h->deleteLater();
    }
    centre_ = radius_ = nullptr;
}

void CircleEditorLayer::updatePolish() {
    MapView* view = map();
    const bool shown = view && editor_ && editor_->hasCircle() && centre_ && radius_;
    if (centre_) centre_->setVisible(shown);
    if (radius_) radius_->setVisible(shown);
    if (!shown) return;
    const auto place = [view](CircleHandle* h, const QGeoCoordinate& c) {
        const QPointF s = view->coordinateToScreen(c);
        h->setPosition(QPointF(s.x() - CircleHandle::kBox / 2, s.y() - CircleHandle::kBox / 2));
    };
    place(centre_, editor_->centre());
    place(radius_, editor_->radiusHandle());
}
