#pragma once

#include <QtQml/qqmlregistration.h>
#include <QGeoCoordinate>
#include <QObject>
#include <QPointer>
#include <QVariant>

class MarkerLayer;

// What a cluster delegate sees of its cluster (its `cluster` property). The layer reuses a
// cluster object for whichever cluster its slot shows next, so what depends on the members is a
// notifying property: the delegate names a key in `watchedKey` and binds to `containsWatched`,
// which the layer updates whenever the slot's members change.
class MapCluster : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by MarkerLayer")
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QGeoCoordinate coordinate READ coordinate NOTIFY changed)
    Q_PROPERTY(QVariant watchedKey READ watchedKey WRITE setWatchedKey NOTIFY watchedKeyChanged)
    Q_PROPERTY(bool containsWatched READ containsWatched NOTIFY containsWatchedChanged)
public:
    MapCluster(MarkerLayer* layer, int slot) : layer_(layer), slot_(slot) {}

    int count() const { return count_; }
    QGeoCoordinate coordinate() const { return coordinate_; }
    int slot() const { return slot_; }
    void set(int count, const QGeoCoordinate& c) {
        count_ = count;
        coordinate_ = c;
        emit changed();
        refresh();
    }
    QVariant watchedKey() const { return watchedKey_; }
    void setWatchedKey(const QVariant& key);
    bool containsWatched() const { return containsWatched_; }
    // Asks the layer again whether the watched key is one of the slot's members (the layer
    // calls it when the slot shows another cluster or none).
    void refresh();

    // Whether the marker with this key is one of the cluster's.
    Q_INVOKABLE bool contains(const QVariant& key) const;
    // The tap: zoom to its markers, or spread them when zooming cannot split it.
    Q_INVOKABLE void activate();

signals:
    void changed();
    void watchedKeyChanged();
    void containsWatchedChanged();

private:
    QPointer<MarkerLayer> layer_;
    int slot_;
    int count_ = 0;
    QGeoCoordinate coordinate_;
    QVariant watchedKey_;
    bool containsWatched_ = false;
};
