#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QEasingCurve>
#include <QGeoCoordinate>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <optional>

#include "map/geo_bounds.h"

class MapView;

// The caller's handle on a map's camera. It is made before the view (a controller holds it from
// its start) and attached when a MapView names it as its `controller`; moves asked for before
// that are kept and applied when the view is attached and has a size: the last move or fit asked
// for wins.
class MapCameraController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool attached READ isAttached NOTIFY attachedChanged)
public:
    using QObject::QObject;
    ~MapCameraController() override;

    MapView* view() const { return view_; }
    bool isAttached() const { return view_ != nullptr; }

    QGeoCoordinate center() const;
    double zoom() const;
    double bearing() const;

    Q_INVOKABLE void move(const QGeoCoordinate& center, double zoom);
    void fitBounds(const GeoBounds& bounds, double padding,
                   std::optional<double> maxZoom = std::nullopt) {
        fitBounds(bounds, QMarginsF(padding, padding, padding, padding), maxZoom);
    }
    // Fits into the view less `insets`, the part of the map that nothing covers.
    void fitBounds(const GeoBounds& bounds, const QMarginsF& insets,
                   std::optional<double> maxZoom = std::nullopt);
    Q_INVOKABLE void fitCoordinates(const QList<QGeoCoordinate>& coordinates, double padding,
                                    double maxZoom = -1);
    // Animated move; returns when it ends: true when it ran to the end (or there was nothing to
    // do), false when it was interrupted or there is no view.
    QCoro::Task<bool> animatedMove(QGeoCoordinate center, double zoom, int durationMs,
                                   QEasingCurve easing = QEasingCurve(QEasingCurve::InOutQuad));

    // Called by MapView.
    void attach(MapView* view);
    void detach(MapView* view);

signals:
    void attachedChanged();
    void cameraChanged();

private:
    QPointer<MapView> view_;
    QMetaObject::Connection cameraConnection_;
    struct Pending {
        QGeoCoordinate center;
        double zoom;
    };
    std::optional<Pending> pendingMove_;
    struct PendingFit {
        GeoBounds bounds;
        QMarginsF insets;
        std::optional<double> maxZoom;
    };
    std::optional<PendingFit> pendingFit_;
};
