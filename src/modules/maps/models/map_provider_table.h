#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "modules/maps/models/map_provider.h"

// The fixed table of tile providers.
class MapProviderTable {
public:
    static inline const QString kGoogleName = QStringLiteral("Google Maps");
    static inline const QString kMapboxName = QStringLiteral("Mapbox");
    static inline const QString kLocalName = QStringLiteral("Servidor local");

    // Entries 1 to 5 in drop-down order, OpenStreetMap first (the fallback). Mapbox carries
    // `mapboxToken` in its "access_token" option; without a token it is left out, because
    // none of its tiles could load.
    static QList<MapProvider> providers(const QString& mapboxToken);
    // The Google entry, appended for the users whose map is "googleRoad".
    static MapProvider google();
    // The self-hosted tile server of TILE_SERVER_URL, when `urlTemplate` is an http(s) URL
    // holding {z}, {x} and {y}; none otherwise.
    static std::optional<MapProvider> local(const QString& urlTemplate);
};
