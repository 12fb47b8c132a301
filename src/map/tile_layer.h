#pragma once

#include <QHash>
#include <QImage>
#include <memory>

#include "map/map_layer.h"
#include "map/tile_options.h"
#include "map/tile_url_template.h"

class SchedulerTimer;
class TileCache;
class TileReply;

// The raster tile layer: 256-px tiles from a URL template, fetched through the tile cache and
// drawn as scene-graph textures. Tiles exist from `minimumZoom` to `maximumNativeZoom`; beyond
// that the highest level is scaled up. While a tile loads, the nearest loaded ancestor's part
// stands in; a new tile fades in over `fadeDuration` ms. Requests for tiles that left the view
// are cancelled. Changing the template, the options or the cache reloads at once.
//
// A request that has no answer after 15 s is given up. A tile that failed (no answer, an error
// status, a body that is no image) is asked for again while it stays on screen, after 1 s,
// then 2, 4, 8 ... up to 60 s between attempts. Both waits run on the view's Scheduler.
//
// `failing` says the tiles keep failing: it turns on when a tile fails for the second time
// in a row and off when a tile loads (from the server or the cache) or the source changes.
class TileLayer : public MapLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString urlTemplate READ urlTemplate WRITE setUrlTemplate NOTIFY sourceChanged)
    Q_PROPERTY(TileOptions options READ options WRITE setOptions NOTIFY sourceChanged)
    Q_PROPERTY(QStringList subdomains READ subdomains WRITE setSubdomains NOTIFY sourceChanged)
    Q_PROPERTY(
        QString cacheDirectory READ cacheDirectory WRITE setCacheDirectory NOTIFY sourceChanged)
    Q_PROPERTY(int minimumZoom MEMBER minimumZoom_ NOTIFY sourceChanged)
    Q_PROPERTY(int maximumNativeZoom MEMBER maximumNativeZoom_ NOTIFY sourceChanged)
    Q_PROPERTY(int fadeDuration MEMBER fadeDuration_ NOTIFY sourceChanged)
    Q_PROPERTY(int loadedTileCount READ loadedTileCount NOTIFY tilesChanged)
    Q_PROPERTY(int pendingTileCount READ pendingTileCount NOTIFY tilesChanged)
    Q_PROPERTY(bool failing READ failing NOTIFY failingChanged)
public:
    explicit TileLayer(QQuickItem* parent = nullptr);
    ~TileLayer() override;

    QString urlTemplate() const { return urlTemplate_; }
    void setUrlTemplate(const QString& t);
    TileOptions options() const { return options_; }
    void setOptions(const TileOptions& o);
    QStringList subdomains() const { return subdomains_; }
    void setSubdomains(const QStringList& s);
    QString cacheDirectory() const { return cacheDirectory_; }
    void setCacheDirectory(const QString& d);
    // Uses this cache instead of the shared one of `cacheDirectory` (tests).
    void setCache(std::shared_ptr<TileCache> cache);

    int loadedTileCount() const;
    int pendingTileCount() const;
    bool failing() const { return failing_; }

    // The tile zoom for a camera zoom.
    int tileZoomFor(double zoom) const;

    static constexpr qint64 kRequestTimeoutMs = 15'000;
    static constexpr qint64 kMaxRetryDelayMs = 60'000;
    // The wait before the next attempt at a tile that has failed `failures` times (1, 2, ...).
    static qint64 retryDelayMs(int failures);

signals:
    void sourceChanged();
    void tilesChanged();
    void failingChanged();

protected:
    void cameraChanged() override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void releaseResources() override;

private:
    struct Tile {
        QImage image;
        TileReply* reply = nullptr;
        qint64 loadedMs = -1;  // -1 while loading
        bool failed = false;
        int failures = 0;
        qint64 retryAtMs = 0;   // while failed: when the next attempt may start
        qint64 deadlineMs = 0;  // while loading: when the request is given up
        quint64 lastUsed = 0;
    };
    struct Draw {
        quint64 key;
        QRectF target;
        QRectF source;  // in the tile image's pixels
        double opacity;
    };

    static quint64 keyOf(int z, int x, int y) {
        return (quint64(z) << 58) | (quint64(quint32(x)) << 29) | quint64(quint32(y));
    }
    void reloadAll();
    void request(quint64 key, int z, int x, int y);
    void tileFinished(quint64 key);
    void cancel(Tile& tile);
    void markFailed(Tile& tile, qint64 now);
    void setFailing(bool on);
    void giveUpLateRequests();
    // Sets the two timers (time limit, next retry) for the earliest instants they are needed.
    void armTimers();
    TileCache* cache();
    qint64 nowMs();

    QString urlTemplate_;
    TileOptions options_;
    QStringList subdomains_{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QString cacheDirectory_;
    int minimumZoom_ = 3;
    int maximumNativeZoom_ = 19;
    int fadeDuration_ = 100;
    TileUrlTemplate template_;
    std::shared_ptr<TileCache> cache_;
    bool ownCache_ = false;

    QHash<quint64, Tile> tiles_;
    bool failing_ = false;
    quint64 useCounter_ = 0;
    QList<Draw> draws_;  // what the next frame draws, made in updatePolish
    bool texturesDirty_ = false;
    std::unique_ptr<SchedulerTimer> fadeTimer_;
    std::unique_ptr<SchedulerTimer> deadlineTimer_;
    qint64 deadlineTimerAt_ = -1;
    std::unique_ptr<SchedulerTimer> retryTimer_;
    qint64 retryTimerAt_ = -1;
};
