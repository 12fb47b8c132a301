#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QList>
#include <QObject>

// Edits a circle on the map: a centre and a radius in metres, which it owns. Give it the
// circle (setCircle, from C++ or QML), let the handles of CircleEditorLayer change it, read it
// back. Handles:
// - the centre handle: dragging it moves the circle, the radius kept;
// - the radius handle, on the circle's edge: dragging it makes the radius the distance from
//   the centre to the finger, and the handle stays under the finger (its bearing follows).
// `ring` is the circle's outline for drawing, computed on the sphere (Geodesy::circle), so the
// radius is right in metres at any latitude. `circleChanged` follows every change.
class CircleEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QGeoCoordinate centre READ centre NOTIFY circleChanged)
    Q_PROPERTY(double radius READ radius NOTIFY circleChanged)
    Q_PROPERTY(bool hasCircle READ hasCircle NOTIFY circleChanged)
    Q_PROPERTY(QList<QGeoCoordinate> ring READ ring NOTIFY circleChanged)
    Q_PROPERTY(QGeoCoordinate radiusHandle READ radiusHandle NOTIFY circleChanged)
public:
    // The smallest radius a drag leaves, in metres.
    static constexpr double kMinRadius = 1.0;

    explicit CircleEditor(QObject* parent = nullptr) : QObject(parent) {}

    // Sets the circle; an invalid centre or a radius that is not finite and above zero is
    // ignored.
    Q_INVOKABLE void setCircle(const QGeoCoordinate& centre, double radius);
    Q_INVOKABLE void clear();
    // Moves the centre, keeping the radius. Nothing without a circle or for an invalid point.
    Q_INVOKABLE void moveCentre(const QGeoCoordinate& to);
    // Makes the radius the distance from the centre to `edge` (at least kMinRadius) and puts the
    // radius handle on the edge towards it. Nothing without a circle or for an invalid point.
    Q_INVOKABLE void dragRadiusTo(const QGeoCoordinate& edge);

    QGeoCoordinate centre() const { return centre_; }
    double radius() const { return radius_; }
    bool hasCircle() const { return centre_.isValid() && radius_ > 0; }
    QList<QGeoCoordinate> ring() const { return ring_; }
    // The radius handle's place on the edge (east of the centre until a drag turns it).
    QGeoCoordinate radiusHandle() const;

signals:
    void circleChanged();

private:
    void update(const QGeoCoordinate& centre, double radius, double handleBearing);

    QGeoCoordinate centre_;
    double radius_ = 0;
    double handleBearing_ = 90;
    QList<QGeoCoordinate> ring_;
};
