#include "map/map_cluster.h"

#include "map/marker_layer.h"

bool MapCluster::contains(const QVariant& key) const {
    return layer_ && layer_->clusterContains(slot_, key);
}

void MapCluster::activate() {
    if (layer_) layer_->activateCluster(slot_);
}

void MapCluster::setWatchedKey(const QVariant& key) {
    if (key == watchedKey_ && key.isValid() == watchedKey_.isValid()) return;
    watchedKey_ = key;
    emit watchedKeyChanged();
    refresh();
}

void MapCluster::refresh() {
    const bool now = watchedKey_.isValid() && !watchedKey_.isNull() && contains(watchedKey_);
    if (now == containsWatched_) return;
    containsWatched_ = now;
    emit containsWatchedChanged();
}
