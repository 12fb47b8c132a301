#include "modules/maps/models/map_provider_table.h"

#include <QUrl>

// The order matters: applyStoredMap() falls back to index 0. Style values must also stay distinct
// across providers, because getMapStyle() searches them all by value and takes the first match,
// and currentStyleIndex() then compares the label too.
QList<MapProvider> MapProviderTable::providers(const QString& mapboxToken) {
    QList<MapProvider> list;
    list.append({QStringLiteral("OpenStreetMap"),
                 QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"),
                 {},
                 {}});
    // A style value may contain a slash and so fill two path segments. The initial "style" option
    // repeats one of the listed values; otherwise no style would show as current.
    list.append({QStringLiteral("CartoDB"),
                 QStringLiteral("https://basemaps.cartocdn.com/{style}/{z}/{x}/{y}{r}.png"),
                 {{QStringLiteral("Voyager"), QStringLiteral("rastertiles/voyager")},
                  {QStringLiteral("Dark Matter"), QStringLiteral("dark_all")}},
                 {{QStringLiteral("style"), QStringLiteral("rastertiles/voyager")}}});
    // A token of only spaces counts as missing. A stored "Mapbox" choice then matches no entry and
    // the first provider is used.
    if (!mapboxToken.trimmed().isEmpty()) {
        list.append(
            {kMapboxName,
             QStringLiteral("https://api.mapbox.com/styles/v1/mapbox/{style}/tiles/{z}/{x}/{y}"
                            "?access_token={access_token}"),
             {{QStringLiteral("Navigation Day v4"), QStringLiteral("navigation-preview-day-v4")},
              {QStringLiteral("Streets"), QStringLiteral("streets-v12")},
              {QStringLiteral("Satellite"), QStringLiteral("satellite-v9")},
              {QStringLiteral("Navegacion Dia"), QStringLiteral("navigation-day-v1")},
              {QStringLiteral("Navegacion Noche"), QStringLiteral("navigation-night-v1")}},
             {{QStringLiteral("style"), QStringLiteral("navigation-preview-day-v4")},
              {QStringLiteral("access_token"), mapboxToken.trimmed()}}});
    }
    list.append({QStringLiteral("OpenTopoMap"),
                 QStringLiteral("https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png"),
                 {},
                 {}});
    // This template puts {y} before {x}, unlike the others in this list.
    list.append(
        {QStringLiteral("ESRI (ArcGIS)"),
         QStringLiteral("https://server.arcgisonline.com/ArcGIS/rest/services/{style}/MapServer/"
                        "tile/{z}/{y}/{x}"),
         {{QStringLiteral("Streets"), QStringLiteral("World_Street_Map")},
          {QStringLiteral("National Geographic"), QStringLiteral("NatGeo_World_Map")},
          {QStringLiteral("Light Gray Canvas"), QStringLiteral("Canvas/World_Light_Gray_Base")},
          {QStringLiteral("Dark Gray Canvas"), QStringLiteral("Canvas/World_Dark_Gray_Base")},
          {QStringLiteral("World Imagery"), QStringLiteral("World_Imagery")},
          {QStringLiteral("Topographic"), QStringLiteral("World_Topo_Map")}},
         {{QStringLiteral("style"), QStringLiteral("World_Imagery")}}});
    return list;
}

// updateMapsList() inserts this entry before the local server, which has to stay last because the
// controller recognises it by that position.
MapProvider MapProviderTable::google() {
    return {kGoogleName,
            QStringLiteral("https://mt0.google.com/vt/lyrs={style},traffic&hl=en&x={x}&y={y}&z={z}"
                           "&s=Ga"),
            {{QStringLiteral("Roadmap"), QStringLiteral("m")},
             {QStringLiteral("Satelite"), QStringLiteral("s")},
             {QStringLiteral("Terreno"), QStringLiteral("t")},
             {QStringLiteral("Hybrido"), QStringLiteral("y")}},
            {{QStringLiteral("style"), QStringLiteral("m")}}};
}

std::optional<MapProvider> MapProviderTable::local(const QString& urlTemplate) {
    return fromTemplate(kLocalName, urlTemplate);
}

std::optional<MapProvider> MapProviderTable::server(const QString& urlTemplate) {
    return fromTemplate(kServerName, urlTemplate);
}

std::optional<MapProvider> MapProviderTable::fromTemplate(const QString& name,
                                                          const QString& urlTemplate) {
    const QString text = urlTemplate.trimmed();
    for (const auto* placeholder : {"{z}", "{x}", "{y}"})
        if (!text.contains(QLatin1String(placeholder))) return std::nullopt;
    QString sample = text;
    sample.replace(QStringLiteral("{z}"), QStringLiteral("0"))
        .replace(QStringLiteral("{x}"), QStringLiteral("0"))
        .replace(QStringLiteral("{y}"), QStringLiteral("0"))
        .replace(QStringLiteral("{s}"), QStringLiteral("a"))
        .replace(QStringLiteral("{style}"), QStringLiteral("light"));
    const QUrl url(sample, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QStringLiteral("http") && url.scheme() != QStringLiteral("https")))
        return std::nullopt;
    if (text.contains(QLatin1String("{style}"))) {
        return MapProvider{name,
                           text,
                           {{QStringLiteral("Claro"), QStringLiteral("light")},
                            {QStringLiteral("Oscuro"), QStringLiteral("dark")}},
                           {{QStringLiteral("style"), QStringLiteral("light")}}};
    }
    // One style; its value fills no placeholder of the template.
    return MapProvider{name,
                       text,
                       {{QStringLiteral("Predeterminado"), QStringLiteral("default")}},
                       {{QStringLiteral("style"), QStringLiteral("default")}}};
}

MapProviderTable::DarkLook MapProviderTable::darkLook(const MapProvider& provider,
                                                      const QString& chosenStyle) {
    // Each provider's dark style, and the styles that are dark or imagery already.
    static const QMap<QString, QString> darkStyles = {
        {QStringLiteral("CartoDB"), QStringLiteral("dark_all")},
        {kMapboxName, QStringLiteral("navigation-night-v1")},
        {QStringLiteral("ESRI (ArcGIS)"), QStringLiteral("Canvas/World_Dark_Gray_Base")},
        {kLocalName, QStringLiteral("dark")},
    };
    static const QStringList keptAsChosen = {QStringLiteral("satellite-v9"),
                                             QStringLiteral("World_Imagery"), QStringLiteral("s"),
                                             QStringLiteral("y")};
    if (keptAsChosen.contains(chosenStyle)) return {chosenStyle, false};
    const auto dark = darkStyles.constFind(provider.name);
    if (dark != darkStyles.cend() && provider.hasStyleValue(*dark)) return {*dark, false};
    return {chosenStyle, true};
}
