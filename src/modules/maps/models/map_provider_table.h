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
    static inline const QString kServerName = QStringLiteral("Mapa del servidor");

    // Entries 1 to 5 in drop-down order, OpenStreetMap first (the fallback). Mapbox carries
    // `mapboxToken` in its "access_token" option; without a token it is left out, because
    // none of its tiles could load.
    static QList<MapProvider> providers(const QString& mapboxToken);
    // The Google entry, appended for the users whose map is "googleRoad".
    static MapProvider google();
    // The self-hosted tile server of TILE_SERVER_URL, when `urlTemplate` is an http(s) URL
    // holding {z}, {x} and {y}; none otherwise.
    // A template with {style} gets the styles "Claro" ("light") and "Oscuro" ("dark").
    static std::optional<MapProvider> local(const QString& urlTemplate);
    // The tracking server's own map (its settings' "mapUrl"), under the same rules; "{s}" may
    // name a subdomain.
    static std::optional<MapProvider> server(const QString& urlTemplate);

    // What a map shows in the dark colour scheme. `style` is the provider's dark style in place
    // of a street style (CartoDB "Dark Matter", Mapbox "Navegacion Noche", ESRI "Dark Gray
    // Canvas", the local server's "Oscuro"); imagery and a dark style stay as chosen. A
    // provider without a dark style keeps its style and has its tiles drawn dimmed (`dim`).
    struct DarkLook {
        QString style;
        bool dim = false;
    };
    static DarkLook darkLook(const MapProvider& provider, const QString& chosenStyle);

private:
    static std::optional<MapProvider> fromTemplate(const QString& name, const QString& urlTemplate);
};
