/*
 * Ties an item to the MapView that is its parent. attach() makes the link, camera and size signals
 * then reach the owner's callback through follow(), and either side can end it: release() from
 * here, viewDestroyed() from the view.
 */
#include "map/map_view_follower.h"

MapViewFollower::MapViewFollower(QQuickItem* item, std::function<void()> changed, Geometry geometry)
    : item_(item), changed_(std::move(changed)), geometry_(geometry) {}

MapViewFollower::~MapViewFollower() {
    release();
}

void MapViewFollower::attach() {
    auto* view = qobject_cast<MapView*>(item_->parentItem());
    // An unchanged parent ends here, so repeated calls neither double the connections nor run the
    // callback again. Any other parent, null included, first lets go of the old view.
    if (view == map_) return;
    release();
    if (!view) return;
    map_ = view;
    view->addFollower(this);
    const auto follow = [this] { this->follow(); };
    connections_ << QObject::connect(view, &MapView::cameraChanged, item_, follow);
    connections_ << QObject::connect(view, &QQuickItem::widthChanged, item_, follow);
    connections_ << QObject::connect(view, &QQuickItem::heightChanged, item_, follow);
    if (geometry_ == Geometry::CoverView) item_->setPosition({0, 0});
    follow();
}

void MapViewFollower::release() {
    for (const auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    if (map_) map_->removeFollower(this);
    map_ = nullptr;
}

void MapViewFollower::viewDestroyed() {
    // The view already forgot this follower.
    for (const auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    map_ = nullptr;
}

void MapViewFollower::follow() {
    if (!map_) return;
    if (geometry_ == Geometry::CoverView) item_->setSize(map_->size());
    changed_();
}
