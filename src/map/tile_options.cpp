/*
 * Builds the map that TileLayer::reloadAll hands to TileUrlTemplate, leaving out empty values.
 */
#include "map/tile_options.h"

QVariantMap TileOptions::placeholders() const {
    QVariantMap out;
    if (!style.isEmpty()) out.insert(QStringLiteral("style"), style);
    if (!accessToken.isEmpty()) out.insert(QStringLiteral("access_token"), accessToken);
    return out;
}
