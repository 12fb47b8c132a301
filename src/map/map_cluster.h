#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QVariant>

class MarkerLayer;

// What a cluster delegate sees of its cluster (context property `cluster`).
class MapCluster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MarkerLayer")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY changed)
public:
    MapCluster(MarkerLayer* layer, int slot) : layer_(layer), slot_(slot) {}

    int count() const { return count_; }
    QGeoCoordinate coordinate() const { return coordinate_; }
    int slot() const { return slot_; }
    void set(int count, const QGeoCoordinate& c) {
        count_ = count;
        coordinate_ = c;
        emit changed();
    }

    // Whether the marker with this key is one of the cluster's.
    Q_INVOKABLE bool contains(const QVariant& key) const;
    // The tap: zoom to its markers, or spread them when zooming cannot split it.
    Q_INVOKABLE void activate();

signals:
    void changed();

private:
    QPointer<MarkerLayer> layer_;
    int slot_;
    int count_ = 0;
    QGeoCoordinate coordinate_;
};
