/*
 * Folds coordinates into running minima and maxima, so the order of the points does not change the
 * result and extend never shrinks the box. The constructor with four edges makes a non-empty box
 * and takes the edges as given.
 */
#pragma once

#include <QGeoCoordinate>
#include <QList>

// A latitude/longitude box, grown point by point. Empty until the first point.
class GeoBounds {
public:
    GeoBounds() = default;
    GeoBounds(double south, double west, double north, double east)
        : south_(south), west_(west), north_(north), east_(east), empty_(false) {}

    static GeoBounds of(const QList<QGeoCoordinate>& points) {
        GeoBounds b;
        for (const auto& p : points) b.extend(p.latitude(), p.longitude());
        return b;
    }

    void extend(double latitude, double longitude) {
        // The initial zeros are no point: without this case a first point at 50, 10 would leave
        // the south edge at 0.
        if (empty_) {
            south_ = north_ = latitude;
            west_ = east_ = longitude;
            empty_ = false;
            return;
        }
        south_ = std::min(south_, latitude);
        north_ = std::max(north_, latitude);
        west_ = std::min(west_, longitude);
        east_ = std::max(east_, longitude);
    }

    bool isEmpty() const { return empty_; }
    double south() const { return south_; }
    double west() const { return west_; }
    double north() const { return north_; }
    double east() const { return east_; }

private:
    double south_ = 0, west_ = 0, north_ = 0, east_ = 0;
    bool empty_ = true;
};
