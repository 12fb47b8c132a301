#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <QString>

// A geofence as the home map draws it: its name (the label) and the points of its outline (a
// polygon's ring, a circle's ring on the sphere) or of its corridor's line.
class GeofenceShape {
    Q_GADGET
    QML_VALUE_TYPE(geofenceShape)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<QGeoCoordinate> path MEMBER path)
public:
    QString name;
    QList<QGeoCoordinate> path;

    bool operator==(const GeofenceShape&) const = default;
};
