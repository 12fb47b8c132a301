#include "map/map_cluster.h"

#include "map/marker_layer.h"

bool MapCluster::contains(const QVariant& key) const {
    return layer_ && layer_->clusterContains(slot_, key);
}

void MapCluster::activate() {
    if (layer_) layer_->activateCluster(slot_);
}
