#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QGeoCoordinate>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

#include "core/container/controller.h"
#include "map/tile_options.h"
#include "modules/maps/models/map_provider.h"

class AppConfig;
class ColorSchemeService;
class ServerSettings;
class StorageService;

// The map provider table, the user's choice of provider and style (kept in the secure store
// under "mapProvider" and "mapStyle" and restored at start) and the tile cache's directory.
// Every map's tile layer follows `selectedMap`.
class BaseMapController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(QStringList providerNames READ providerNames NOTIFY providersChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectedMapChanged)
    Q_PROPERTY(QString selectedProviderName READ selectedProviderName NOTIFY selectedMapChanged)
    // The selected provider's place in providerNames; -1 without a selection.
    Q_PROPERTY(
        int currentProviderIndex READ currentProviderIndex NOTIFY currentProviderIndexChanged)
    Q_PROPERTY(QString urlTemplate READ urlTemplate NOTIFY selectedMapChanged)
    // The selected provider's style and access token, for its URL template. In the dark
    // scheme the style is the provider's dark one where it has one (MapProviderTable::darkLook).
    Q_PROPERTY(TileOptions tileOptions READ tileOptions NOTIFY tileLookChanged)
    // The window is in the dark colour scheme: maps show a dark style or dimmed tiles.
    Q_PROPERTY(bool darkScheme READ darkScheme WRITE setDarkScheme NOTIFY tileLookChanged)
    // The tiles are drawn dimmed: dark scheme, and the provider has no dark style.
    Q_PROPERTY(bool dimTiles READ dimTiles NOTIFY tileLookChanged)
    Q_PROPERTY(QStringList currentStyleNames READ currentStyleNames NOTIFY selectedMapChanged)
    Q_PROPERTY(int currentStyleIndex READ currentStyleIndex NOTIFY selectedMapChanged)
    Q_PROPERTY(QString cachePath READ cachePath NOTIFY cachePathChanged)

public:
    static inline const QString kProviderKey = QStringLiteral("mapProvider");
    static inline const QString kStyleKey = QStringLiteral("mapStyle");
    static inline const QString kGoogleRoad = QStringLiteral("googleRoad");
    // Optional .env key: URL template of a self-hosted tile server ("Servidor local").
    static inline const QString kTileServerKey = QStringLiteral("TILE_SERVER_URL");

    // Registration: c.putInstance<BaseMapController>([&c] { return
    //     std::make_shared<BaseMapController>(c.find<StorageService>(), *c.find<AppConfig>());
    // }, true);
    BaseMapController(std::shared_ptr<StorageService> storage, const AppConfig& config,
                      QObject* parent = nullptr);
    ~BaseMapController() override;

    const QList<MapProvider>& providers() const { return providers_; }
    // Unset until start-up has finished.
    const std::optional<MapProvider>& selectedMap() const { return selectedMap_; }
    const QString& cachePath() const { return cachePath_; }

    // What start-up reads: the tile cache's directory, then the stored provider and style.
    struct StoredMap {
        QString cachePath;
        std::optional<QString> provider;
        std::optional<QString> style;
    };
    // Start-up's reads; touches nothing of this controller after a wait.
    QCoro::Task<StoredMap> initMap();
    // Takes the stored choice. Nothing stored: the .env's tile server ("Servidor local") when
    // there is one, else the first provider; an unknown stored name: the first provider.
    void applyStoredMap(const StoredMap& stored);
    // The tile cache's directory: $XDG_CACHE_HOME/velmo (~/.cache/velmo).
    QCoro::Task<QString> getPath();

    // Called whenever a map reports ready; `userMap` is the signed-in user's `map` attribute.
    // Appends the Google entry (once) for "googleRoad".
    void updateMapsList(const std::optional<QString>& userMap);
    Q_INVOKABLE void updateMapsList(const QVariant& userMap);

    void selectMapProvider(const MapProvider& provider);
    void selectStyle(const MapStyle& style);
    std::optional<MapStyle> getMapStyle() const;
    QList<MapStyle> currentStyles() const;

    // The panel's drop-downs.
    Q_INVOKABLE void selectMapProviderByName(const QString& name);
    Q_INVOKABLE void selectStyleAt(int index);

    QStringList providerNames() const;
    int currentProviderIndex() const;
    bool hasSelection() const { return selectedMap_.has_value(); }
    QString selectedProviderName() const;
    QString urlTemplate() const;
    TileOptions tileOptions() const;
    QStringList currentStyleNames() const;
    int currentStyleIndex() const;

    // The view of the map the dispatcher works in (the home map's camera, which its
    // BaseMapWidget reports with `remembersView`), so that a new geofence is drawn where the
    // dispatcher was looking. Kept without a change signal: a pan reports every frame.
    Q_INVOKABLE void rememberView(const QGeoCoordinate& center, double zoom);
    struct SharedView {
        QGeoCoordinate center;
        double zoom = 0;
    };
    // None until a map reported its view.
    std::optional<SharedView> sharedView() const { return sharedView_; }

    bool darkScheme() const { return darkScheme_; }
    void setDarkScheme(bool dark);
    bool dimTiles() const;
    // Follows the desktop's colour scheme from now on.
    void followColorScheme(const std::shared_ptr<ColorSchemeService>& scheme);
    // The tracking server's own map ("mapUrl" of its settings) as the provider "Mapa del
    // servidor", before "Servidor local"; none removes it. When it is the stored choice it is
    // selected once it is offered (the settings may come after start-up).
    void setServerMap(const std::optional<QString>& mapUrl);
    // Follows the server's settings from now on.
    void followServer(const std::shared_ptr<ServerSettings>& server);

signals:
    void tileLookChanged();
    void providersChanged();
    void currentProviderIndexChanged();
    void selectedMapChanged();
    void cachePathChanged();
    // Start-up has finished (selectedMap is set).
    void initialized();

protected:
    void onInit() override;

private:
    void setSelected(MapProvider provider);
    // Where the fixed entries (and Google's) end: the server's map and the local tile server
    // come after.
    qsizetype fixedEnd() const;
    void writeStored(QString key, QString value);

    std::shared_ptr<StorageService> storage_;
    QList<MapProvider> providers_;
    std::optional<MapProvider> selectedMap_;
    QString cachePath_;
    bool darkScheme_ = false;
    std::optional<SharedView> sharedView_;
    std::optional<QString> storedProvider_;  // what start-up read, to take a later entry
};
