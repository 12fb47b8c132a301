#include "modules/maps/controller/base_map_controller.h"

#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "core/config/app_config.h"
#include "core/services/color_scheme_service.h"
#include "core/services/server_settings.h"
#include "core/services/storage_service.h"
#include "modules/maps/models/map_provider_table.h"

namespace {

QCoro::Task<void> detachedWrite(std::shared_ptr<StorageService> storage, QString key,
                                QString value) {
    try {
        co_await storage->write(std::move(key), std::move(value));
    } catch (...) {
        // Not reported: the new selection stays in effect for the session.
    }
}

}  // namespace

BaseMapController::BaseMapController(std::shared_ptr<StorageService> storage,
                                     const AppConfig& config, QObject* parent)
    : Controller(parent),
      storage_(std::move(storage)),
      providers_(MapProviderTable::providers(
          config.value(QStringLiteral("MAPBOX_ACCESS_TOKEN"), QString()))) {
    // A self-hosted tile server comes last, after the fixed entries (Google, when added,
    // goes before it).
    const QString tileServer = config.value(kTileServerKey, QString()).trimmed();
    if (tileServer.isEmpty()) return;
    if (const auto local = MapProviderTable::local(tileServer)) {
        providers_.append(*local);
    } else {
        qWarning().noquote() << kTileServerKey
                             << "no es una URL http(s) con {z}, {x} y {y}; se ignora";
    }
}

BaseMapController::~BaseMapController() = default;

void BaseMapController::rememberView(const QGeoCoordinate& center, double zoom) {
    if (!center.isValid() || !std::isfinite(zoom)) return;
    sharedView_ = SharedView{center, zoom};
}

void BaseMapController::setDarkScheme(bool dark) {
    if (darkScheme_ == dark) return;
    darkScheme_ = dark;
    emit tileLookChanged();
}

void BaseMapController::followColorScheme(const std::shared_ptr<ColorSchemeService>& scheme) {
    if (!scheme) return;
    setDarkScheme(scheme->isDark());
    connect(scheme.get(), &ColorSchemeService::darkChanged, this,
            [this, weak = std::weak_ptr<ColorSchemeService>(scheme)] {
                if (const auto s = weak.lock()) setDarkScheme(s->isDark());
            });
}

qsizetype BaseMapController::fixedEnd() const {
    qsizetype at = providers_.size();
    while (at > 0 && (providers_[at - 1].name == MapProviderTable::kLocalName ||
                      providers_[at - 1].name == MapProviderTable::kServerName))
        --at;
    return at;
}

void BaseMapController::setServerMap(const std::optional<QString>& mapUrl) {
    const std::optional<MapProvider> entry =
        mapUrl ? MapProviderTable::server(*mapUrl) : std::nullopt;
    if (mapUrl && !entry)
        qWarning().noquote() << "mapUrl del servidor no es una URL http(s) con {z}, {x} y {y}; "
                                "se ignora";
    const auto current = std::find_if(providers_.begin(), providers_.end(), [](const auto& p) {
        return p.name == MapProviderTable::kServerName;
    });
    if (current != providers_.end()) {
        if (entry && current->urlTemplate == entry->urlTemplate) return;
        providers_.erase(current);
    }
    if (entry) providers_.insert(fixedEnd(), *entry);
    emit providersChanged();
    if (selectedMap_ && selectedMap_->name == MapProviderTable::kServerName) {
        // The server's map changed or went: its new entry, or the first provider.
        setSelected(entry ? *entry : providers_.front());
    } else if (entry && selectedMap_ && storedProvider_ == MapProviderTable::kServerName) {
        // Start-up fell back to the first provider because this entry was not there yet.
        setSelected(*entry);
    }
    emit currentProviderIndexChanged();
}

void BaseMapController::followServer(const std::shared_ptr<ServerSettings>& server) {
    if (!server) return;
    const auto apply = [this, weak = std::weak_ptr<ServerSettings>(server)] {
        const auto s = weak.lock();
        setServerMap(s && s->server() ? s->server()->mapUrl : std::nullopt);
    };
    apply();
    connect(server.get(), &ServerSettings::changed, this, apply);
}

bool BaseMapController::dimTiles() const {
    if (!darkScheme_ || !selectedMap_) return false;
    const QString style = selectedMap_->option(QStringLiteral("style")).value_or(QString());
    return MapProviderTable::darkLook(*selectedMap_, style).dim;
}

void BaseMapController::onInit() {
    // The stored choice is taken only while this controller is open.
    QCoro::connect(initMap(), scope(), [this](const StoredMap& stored) { applyStoredMap(stored); });
}

QCoro::Task<QString> BaseMapController::getPath() {
    // The user's own cache directory ($XDG_CACHE_HOME/velmo, else ~/.cache/velmo), never the
    // shared temporary one, where other users could read the file or plant one in its place.
    // The tile store makes it (mode 0700) when it opens.
    co_return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("velmo"));
}

QCoro::Task<BaseMapController::StoredMap> BaseMapController::initMap() {
    auto storage = storage_;
    StoredMap stored;
    stored.cachePath = co_await getPath();
    stored.provider = co_await storage->read(kProviderKey);
    stored.style = co_await storage->read(kStyleKey);
    co_return stored;
}

void BaseMapController::applyStoredMap(const StoredMap& stored) {
    if (stored.cachePath != cachePath_) {
        cachePath_ = stored.cachePath;
        emit cachePathChanged();
    }
    const std::optional<QString>& storedProvider = stored.provider;
    const std::optional<QString>& storedStyle = stored.style;
    storedProvider_ = storedProvider;
    qsizetype index = 0;
    if (!storedProvider) {
        // Nothing chosen yet: a tile server named in the .env is what this installation is
        // set up to use.
        if (!providers_.isEmpty() && providers_.last().name == MapProviderTable::kLocalName)
            index = providers_.size() - 1;
    } else {
        for (qsizetype i = 0; i < providers_.size(); ++i) {
            if (providers_[i].name == *storedProvider) {
                index = i;
                break;
            }
        }
    }
    MapProvider& entry = providers_[index];
    // The stored style is not tied to the stored provider: only one of this provider's own
    // values is taken, so a value of another provider never reaches a tile URL.
    if (!entry.styles.isEmpty() && storedStyle && entry.hasStyleValue(*storedStyle))
        entry.options.insert(QStringLiteral("style"), *storedStyle);
    setSelected(entry);
    emit initialized();
}

void BaseMapController::updateMapsList(const std::optional<QString>& userMap) {
    if (!userMap || *userMap != kGoogleRoad) return;
    for (const auto& p : providers_)
        if (p.name == MapProviderTable::kGoogleName) return;
    providers_.insert(fixedEnd(), MapProviderTable::google());
    emit providersChanged();
    emit currentProviderIndexChanged();
}

void BaseMapController::updateMapsList(const QVariant& userMap) {
    updateMapsList(userMap.isValid() && !userMap.isNull()
                       ? std::optional<QString>(userMap.toString())
                       : std::nullopt);
}

void BaseMapController::setSelected(MapProvider provider) {
    if (selectedMap_ && *selectedMap_ == provider) return;
    selectedMap_ = std::move(provider);
    emit selectedMapChanged();
    emit tileLookChanged();
    emit currentProviderIndexChanged();
}

void BaseMapController::writeStored(QString key, QString value) {
    if (storage_) detachedWrite(storage_, std::move(key), std::move(value));
}

void BaseMapController::selectMapProvider(const MapProvider& provider) {
    storedProvider_ = provider.name;
    // The table's own entry, with the options it has in the table.
    for (const auto& p : providers_) {
        if (p.name == provider.name) {
            setSelected(p);
            writeStored(kProviderKey, p.name);
            return;
        }
    }
}

void BaseMapController::selectStyle(const MapStyle& style) {
    if (!selectedMap_) return;
    MapProvider next = *selectedMap_;
    next.options.insert(QStringLiteral("style"), style.style);
    setSelected(std::move(next));
    writeStored(kStyleKey, style.style);
}

std::optional<MapStyle> BaseMapController::getMapStyle() const {
    if (!selectedMap_) return std::nullopt;
    const auto value = selectedMap_->option(QStringLiteral("style"));
    if (!value) return std::nullopt;
    for (const auto& p : providers_)
        for (const auto& s : p.styles)
            if (s.style == *value) return s;
    return std::nullopt;
}

QList<MapStyle> BaseMapController::currentStyles() const {
    return selectedMap_ ? selectedMap_->styles : QList<MapStyle>{};
}

void BaseMapController::selectMapProviderByName(const QString& name) {
    if (name.isEmpty()) return;
    for (const auto& p : providers_) {
        if (p.name == name) {
            selectMapProvider(p);
            return;
        }
    }
}

void BaseMapController::selectStyleAt(int index) {
    const auto styles = currentStyles();
    if (index < 0 || index >= styles.size()) return;
    selectStyle(styles.at(index));
}

QStringList BaseMapController::providerNames() const {
    QStringList names;
    for (const auto& p : providers_) names << p.name;
    return names;
}

int BaseMapController::currentProviderIndex() const {
    if (!selectedMap_) return -1;
    return providerNames().indexOf(selectedMap_->name);
}

QString BaseMapController::selectedProviderName() const {
    return selectedMap_ ? selectedMap_->name : QString();
}

QString BaseMapController::urlTemplate() const {
    return selectedMap_ ? selectedMap_->urlTemplate : QString();
}

TileOptions BaseMapController::tileOptions() const {
    TileOptions out;
    if (!selectedMap_) return out;
    out.style = selectedMap_->option(QStringLiteral("style")).value_or(QString());
    if (darkScheme_) out.style = MapProviderTable::darkLook(*selectedMap_, out.style).style;
    out.accessToken = selectedMap_->option(QStringLiteral("access_token")).value_or(QString());
    return out;
}

QStringList BaseMapController::currentStyleNames() const {
    QStringList names;
    for (const auto& s : currentStyles()) names << s.name;
    return names;
}

int BaseMapController::currentStyleIndex() const {
    const auto style = getMapStyle();
    if (!style) return -1;
    const auto styles = currentStyles();
    for (int i = 0; i < styles.size(); ++i)
        if (styles[i] == *style) return i;
    return -1;
}
