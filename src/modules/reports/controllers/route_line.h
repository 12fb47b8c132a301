#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <map>

#include "map/path_simplifier.h"

// The route report's line for the map: the full route thinned for the map's zoom (whole zoom
// levels, each computed once), so a day of one-second fixes pans smoothly.
class RouteLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by ReportsController")
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY pathChanged)
    Q_PROPERTY(QList<QGeoCoordinate> path READ path NOTIFY pathChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pathChanged)
public:
    using QObject::QObject;

    void setRoute(const QList<QGeoCoordinate>& route);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    QList<QGeoCoordinate> path() const;
    int pointCount() const { return simplifier_.size(); }

signals:
    void pathChanged();

private:
    PathSimplifier simplifier_;
    double zoom_ = 13;
    mutable std::map<int, QList<QGeoCoordinate>> byLevel_;
};
