/*
 * Forwards camera requests to the attached view, or holds the latest one until there is a view. A
 * pending move and a pending fit clear each other, so at most one is waiting when `attach` replays
 * it. The view is held by a guarded pointer that turns null when the view is destroyed, so each
 * use checks it first. Animated moves are not held back: without a view they end at once with
 * false.
 */
#include "map/map_camera_controller.h"

#include <qcoro/qcorotask.h>

#include "map/internal/move_finished_awaiter.h"
#include "map/map_view.h"

MapCameraController::~MapCameraController() {
    if (view_) view_->setController(nullptr);
}

QGeoCoordinate MapCameraController::center() const {
    return view_ ? view_->center() : (pendingMove_ ? pendingMove_->center : QGeoCoordinate());
}

double MapCameraController::zoom() const {
    return view_ ? view_->zoom() : (pendingMove_ ? pendingMove_->zoom : 0.0);
}

double MapCameraController::bearing() const {
    return view_ ? view_->bearing() : 0.0;
}

void MapCameraController::attach(MapView* view) {
    if (view_ == view) return;
    view_ = view;
    // Drops the link to an earlier view, whose camera changes would otherwise still be passed on
    // as this controller's.
    QObject::disconnect(cameraConnection_);
    cameraConnection_ =
        connect(view, &MapView::cameraChanged, this, &MapCameraController::cameraChanged);
    if (pendingMove_) {
        view->moveTo(pendingMove_->center, pendingMove_->zoom);
        pendingMove_.reset();
    }
    // The view itself waits until it has a size before it fits.
    if (pendingFit_) {
        view->fitBounds(pendingFit_->bounds, pendingFit_->insets, pendingFit_->maxZoom);
        pendingFit_.reset();
    }
    emit attachedChanged();
}

void MapCameraController::detach(MapView* view) {
    // A view that has already been replaced by another must not detach its successor.
    if (view_ != view) return;
    QObject::disconnect(cameraConnection_);
    view_ = nullptr;
    emit attachedChanged();
}

void MapCameraController::move(const QGeoCoordinate& center, double zoom) {
    if (view_) {
        view_->moveTo(center, zoom);
        return;
    }
    pendingMove_ = Pending{center, zoom};
    pendingFit_.reset();
}

void MapCameraController::fitBounds(const GeoBounds& bounds, const QMarginsF& insets,
                                    std::optional<double> maxZoom) {
    if (view_) {
        view_->fitBounds(bounds, insets, maxZoom);
        return;
    }
    // An empty box is ignored and leaves an earlier pending request in place.
    if (bounds.isEmpty()) return;
    pendingFit_ = PendingFit{bounds, insets, maxZoom};
    pendingMove_.reset();
}

void MapCameraController::fitCoordinates(const QList<QGeoCoordinate>& coordinates, double padding,
                                         double maxZoom) {
    if (view_) {
        view_->fitCoordinates(coordinates, padding, maxZoom);
        return;
    }
    GeoBounds bounds;
    for (const auto& c : coordinates)
        if (c.isValid()) bounds.extend(c.latitude(), c.longitude());
    // A negative `maxZoom` means no limit. If no coordinate was valid, the box is empty and
    // `fitBounds` drops the request.
    fitBounds(bounds, padding, maxZoom < 0 ? std::nullopt : std::optional<double>(maxZoom));
}

QCoro::Task<bool> MapCameraController::animatedMove(QGeoCoordinate center, double zoom,
                                                    int durationMs, QEasingCurve easing) {
    // The coroutine keeps its own guarded pointer, so it follows the view it started on even if
    // the controller is attached to another while it waits.
    QPointer<MapView> view = view_;
    if (!view) co_return false;
    const int id = view->animateTo(MapCamera::toWorld(center), zoom, durationMs, easing);
    if (id == 0 || durationMs <= 0) co_return true;  // already there, or a jump
    // A report may belong to a different move, so the wait repeats until the id matches or the
    // view is gone.
    while (view) {
        // MapView reports every move's end, also when it is destroyed mid-move.
        MoveFinishedAwaiter finished(view.data());
        const auto report = co_await std::move(finished);
        if (report && report->first == id) co_return report->second;
    }
    co_return false;
}
