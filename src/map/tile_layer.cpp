#include "map/tile_layer.h"

#include <QQuickWindow>
#include <QSGOpacityNode>
#include <QSGSimpleTextureNode>
#include <QSGTransformNode>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "base/scheduler.h"
#include "map/map_view.h"
#include "map/tile_cache.h"
#include "map/tile_reply.h"

using namespace std::chrono_literals;

namespace {

// Five levels up, one tile spans 32 x 32 of the wanted ones, so a 256-px image gives an 8-px
// square to enlarge.
constexpr int kMaxAncestorLevels = 5;
// Compared with the whole table, visible tiles included; only tiles off screen are dropped for it,
// so a large view can hold more.
constexpr int kKeepTiles = 384;
// Above this many cells a layout requests and draws nothing.
constexpr int kMaxVisibleTiles = 1024;

// The layer's root: a rotation about the viewport's centre, and the textures of the tiles,
// which live on the render thread with the nodes.
class TileRootNode : public QSGTransformNode {
public:
    ~TileRootNode() override { qDeleteAll(textures); }
    QHash<quint64, QSGTexture*> textures;
};

}  // namespace

TileLayer::TileLayer(QQuickItem* parent) : MapLayer(parent) {
    setFlag(ItemHasContents, true);
}

TileLayer::~TileLayer() {
    for (auto& t : tiles_) cancel(t);
}

void TileLayer::setUrlTemplate(const QString& t) {
    if (t == urlTemplate_) return;
    urlTemplate_ = t;
    reloadAll();
}

void TileLayer::setOptions(const TileOptions& o) {
    if (o == options_) return;
    options_ = o;
    reloadAll();
}

void TileLayer::setSubdomains(const QStringList& s) {
    if (s == subdomains_) return;
    subdomains_ = s;
    reloadAll();
}

// A cache given through setCache stays in use; otherwise dropping the pointer makes cache() look
// up the new directory on the next request.
void TileLayer::setCacheDirectory(const QString& d) {
    if (d == cacheDirectory_ && cache_) return;
    cacheDirectory_ = d;
    if (!ownCache_) cache_.reset();
    reloadAll();
}

void TileLayer::setCache(std::shared_ptr<TileCache> cache) {
    cache_ = std::move(cache);
    ownCache_ = cache_ != nullptr;
    reloadAll();
}

TileCache* TileLayer::cache() {
    if (!cache_) cache_ = TileCache::forDirectory(cacheDirectory_);
    return cache_.get();
}

qint64 TileLayer::nowMs() {
    return map() ? map()->scheduler()->monotonicMs() : 0;
}

// Failure 1 waits 1000 ms, failure 4 waits 1000 << 3 = 8000, and failure 7 would wait 64000 but is
// capped at 60000. The clamp keeps the shift in range for large counts.
qint64 TileLayer::retryDelayMs(int failures) {
    const int doublings = std::clamp(failures - 1, 0, 16);
    return std::min(qint64(1000) << doublings, kMaxRetryDelayMs);
}

int TileLayer::loadedTileCount() const {
    return int(std::count_if(tiles_.cbegin(), tiles_.cend(),
                             [](const Tile& t) { return t.loadedMs >= 0; }));
}

int TileLayer::pendingTileCount() const {
    return int(std::count_if(tiles_.cbegin(), tiles_.cend(),
                             [](const Tile& t) { return t.reply != nullptr; }));
}

// Rounding to the nearest level keeps the scaling mild: 12.4 uses level 12, 12.6 uses 13.
// std::clamp requires that minimumZoom_ does not exceed maximumNativeZoom_.
int TileLayer::tileZoomFor(double zoom) const {
    return std::clamp(int(std::lround(zoom)), minimumZoom_, maximumNativeZoom_);
}

void TileLayer::reloadAll() {
    for (auto& t : tiles_) cancel(t);
    tiles_.clear();
    template_ = TileUrlTemplate(urlTemplate_, options_.placeholders(), subdomains_);
    texturesDirty_ = true;
    setFailing(false);
    armTimers();
    emit sourceChanged();
    emit tilesChanged();
    polish();
}

// Disconnecting matters as much as deleting: tileFinished looks tiles up by key, so a late signal
// from a dropped reply would consume the reply of a newer request for the same tile.
void TileLayer::cancel(Tile& tile) {
    if (!tile.reply) return;
    TileReply* r = tile.reply;
    tile.reply = nullptr;
    r->disconnect(this);
    r->deleteLater();  // deleting the reply aborts its transfer
}

void TileLayer::cameraChanged() {
    polish();
}

void TileLayer::request(quint64 key, int z, int x, int y) {
    // A retry finds the existing entry, whose failure count is kept so that the waits go on
    // growing.
    Tile& tile = tiles_[key];
    tile.lastUsed = useCounter_;
    tile.failed = false;
    tile.deadlineMs = nowMs() + kRequestTimeoutMs;
    TileReply* reply = cache()->get(QUrl(template_.url(z, x, y)));
    tile.reply = reply;
    // Captures the key, not the tile: QHash may move its values when it grows, and the entry may
    // be gone by then.
    connect(reply, &TileReply::finished, this, [this, key] { tileFinished(key); });
}

void TileLayer::tileFinished(quint64 key) {
    auto it = tiles_.find(key);
    if (it == tiles_.end()) return;
    TileReply* reply = it->reply;
    if (!reply) return;
    it->reply = nullptr;
    QImage image;
    if (reply->isOk() && image.loadFromData(reply->data())) {
        it->image = std::move(image);
        it->loadedMs = nowMs();
        it->failures = 0;
        setFailing(false);
    } else {
        markFailed(*it, nowMs());
    }
    // This runs inside the reply's own signal, so deletion has to wait for the event loop.
    reply->deleteLater();
    armTimers();
    emit tilesChanged();
    polish();
}

void TileLayer::markFailed(Tile& tile, qint64 now) {
    tile.failed = true;
    ++tile.failures;
    tile.retryAtMs = now + retryDelayMs(tile.failures);
    if (tile.failures >= 2) setFailing(true);
}

void TileLayer::setFailing(bool on) {
    if (failing_ == on) return;
    failing_ = on;
    emit failingChanged();
}

// One pass handles every request that is due. The timers are armed before the early return, so a
// call that finds nothing late still schedules the next deadline.
void TileLayer::giveUpLateRequests() {
    const qint64 now = nowMs();
    bool changed = false;
    for (auto& t : tiles_) {
        if (!t.reply || t.deadlineMs > now) continue;
        cancel(t);
        markFailed(t, now);
        changed = true;
    }
    armTimers();
    if (!changed) return;
    emit tilesChanged();
    polish();
}

// Finds the earliest deadline and retry, and replaces a timer only when its instant has changed,
// so frequent calls do not restart a running wait. Requests due at 17000 and 17400 ms share one
// timer, set for 17000.
void TileLayer::armTimers() {
    MapView* view = map();
    qint64 deadline = -1, retry = -1;
    for (const auto& t : std::as_const(tiles_)) {
        if (t.reply && (deadline < 0 || t.deadlineMs < deadline)) deadline = t.deadlineMs;
        if (t.failed && (retry < 0 || t.retryAtMs < retry)) retry = t.retryAtMs;
    }
    if (!view) deadline = retry = -1;
    const qint64 now = nowMs();
    if (deadline != deadlineTimerAt_) {
        deadlineTimerAt_ = deadline;
        deadlineTimer_.reset();
        if (deadline >= 0)
            deadlineTimer_ = view->scheduler()->singleShot(
                std::chrono::milliseconds(std::max<qint64>(0, deadline - now)), [this] {
                    // Cleared first: armTimers compares with deadlineTimerAt_ and would otherwise
                    // take an unchanged instant for one already armed.
                    deadlineTimer_.reset();
                    deadlineTimerAt_ = -1;
                    giveUpLateRequests();
                });
    }
    if (retry != retryTimerAt_) {
        retryTimerAt_ = retry;
        retryTimer_.reset();
        if (retry >= 0)
            retryTimer_ = view->scheduler()->singleShot(
                std::chrono::milliseconds(std::max<qint64>(0, retry - now)), [this] {
                    retryTimer_.reset();
                    retryTimerAt_ = -1;
                    polish();  // the next layout asks again for what is due and on screen
                });
    }
}

void TileLayer::updatePolish() {
    draws_.clear();
    MapView* view = map();
    if (!view || template_.isEmpty() || width() <= 0 || height() <= 0) {
        update();
        return;
    }
    const MapCamera& cam = view->camera();
    const int tz = tileZoomFor(cam.zoom());
    const int n = 1 << tz;
    double x0, y0, x1, y1;
    cam.visibleWorldBox(&x0, &y0, &x1, &y1);
    // Columns may run past either end because the world repeats sideways; rows are clamped because
    // it ends at the top and bottom.
    const int tx0 = int(std::floor(x0 * n)), tx1 = int(std::floor(x1 * n));
    const int ty0 = std::max(0, int(std::floor(y0 * n)));
    const int ty1 = std::min(n - 1, int(std::floor(y1 * n)));
    ++useCounter_;
    const double scale = cam.scale();
    const double tileWorld = 1.0 / n;
    const QPointF c = cam.centerWorld();
    const double halfW = width() / 2.0, halfH = height() / 2.0;
    const qint64 now = nowMs();
    bool fading = false;
    QList<Draw> fallback, exact;
    QSet<quint64> needed;

    // Rounds edges rather than sizes, so neighbours meet without a gap: edges at 0, 181.4 and
    // 362.8 become 0, 181 and 363, giving widths of 181 and 182.
    const auto screenRect = [&](int x, int y) {
        const double left = std::round((x * tileWorld - c.x()) * scale + halfW);
        const double top = std::round((y * tileWorld - c.y()) * scale + halfH);
        const double right = std::round(((x + 1) * tileWorld - c.x()) * scale + halfW);
        const double bottom = std::round(((y + 1) * tileWorld - c.y()) * scale + halfH);
        return QRectF(left, top, right - left, bottom - top);
    };

    if (qint64(tx1 - tx0 + 1) * (ty1 - ty0 + 1) <= kMaxVisibleTiles) {
        // Nearest the centre first, so that the middle of the view loads first.
        struct Cell {
            int x, y;
            double d;
        };
        QList<Cell> cells;
        const double cx = c.x() * n, cy = c.y() * n;
        for (int y = ty0; y <= ty1; ++y)
            for (int x = tx0; x <= tx1; ++x)
                cells.append({x, y, std::hypot(x + 0.5 - cx, y + 0.5 - cy)});
        std::sort(cells.begin(), cells.end(),
                  [](const Cell& a, const Cell& b) { return a.d < b.d; });
        for (const auto& cell : cells) {
            // C++ keeps the sign in %, hence the second step: with n = 8, column -1 becomes 7 and
            // column 8 becomes 0. The target rectangle still uses the unwrapped column.
            const int wx = ((cell.x % n) + n) % n;
            const quint64 key = keyOf(tz, wx, cell.y);
            needed.insert(key);
            const QRectF target = screenRect(cell.x, cell.y);
            auto it = tiles_.find(key);
            if (it == tiles_.end() || (it->failed && !it->reply && it->retryAtMs <= now)) {
                request(key, tz, wx, cell.y);
                // request() inserts into the hash, which may invalidate the iterator.
                it = tiles_.find(key);
            }
            it->lastUsed = useCounter_;
            double opacity = 1.0;
            if (it->loadedMs >= 0) {
                if (fadeDuration_ > 0 && now - it->loadedMs < fadeDuration_) {
                    opacity = std::clamp(double(now - it->loadedMs) / fadeDuration_, 0.0, 1.0);
                    fading = true;
                }
                exact.append(
                    {key, target, QRectF(0, 0, it->image.width(), it->image.height()), opacity});
                if (opacity >= 1.0) continue;
            }
            // Not there yet (or still fading in): the nearest loaded ancestor stands in.
            for (int k = 1; k <= kMaxAncestorLevels && tz - k >= 0; ++k) {
                const quint64 pk = keyOf(tz - k, wx >> k, cell.y >> k);
                auto pit = tiles_.find(pk);
                if (pit == tiles_.end() || pit->loadedMs < 0) continue;
                pit->lastUsed = useCounter_;
                // For k = 2 and column 13 the ancestor is column 3 (13 >> 2) and the part is 13 &
                // 3 = 1, so a 256-px image is read from 64 to 128.
                const int mask = (1 << k) - 1;
                const double sub = pit->image.width() / double(1 << k);
                const double subH = pit->image.height() / double(1 << k);
                fallback.append({pk, target,
                                 QRectF((wx & mask) * sub, (cell.y & mask) * subH, sub, subH),
                                 1.0});
                break;
            }
        }
    }
    draws_ = fallback + exact;

    // Cancel what left the view; keep a bounded number of loaded tiles for coming back.
    QList<quint64> idle;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        // Off-screen tiles without an image, loading or failed, are forgotten together with their
        // failure count.
        if (it->lastUsed != useCounter_ && it->loadedMs < 0) {
            cancel(*it);
            it = tiles_.erase(it);
            continue;
        }
        if (it->lastUsed != useCounter_) idle.append(it.key());
        ++it;
    }
    if (tiles_.size() > kKeepTiles) {
        std::sort(idle.begin(), idle.end(), [this](quint64 a, quint64 b) {
            return tiles_.value(a).lastUsed < tiles_.value(b).lastUsed;
        });
        for (quint64 k : idle) {
            if (tiles_.size() <= kKeepTiles) break;
            tiles_.remove(k);
            texturesDirty_ = true;
        }
    }
    armTimers();
    if (fading && !fadeTimer_) {
        fadeTimer_ = view->scheduler()->singleShot(16ms, [this] {
            fadeTimer_.reset();
            polish();
        });
    }
    update();
}

QSGNode* TileLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<TileRootNode*>(old);
    if (!root) root = new TileRootNode;
    while (QSGNode* child = root->firstChild()) delete child;

    // Each call applies before the earlier ones: a point is moved so that the centre is the
    // origin, rotated, then moved back.
    QTransform t;
    if (map() && map()->bearing() != 0.0) {
        t.translate(width() / 2.0, height() / 2.0);
        t.rotate(map()->bearing());
        t.translate(-width() / 2.0, -height() / 2.0);
    }
    root->setMatrix(QMatrix4x4(t));

    // Textures of tiles that are gone go first.
    for (auto it = root->textures.begin(); it != root->textures.end();) {
        auto tile = tiles_.constFind(it.key());
        if (tile == tiles_.cend() || tile->loadedMs < 0) {
            delete it.value();
            it = root->textures.erase(it);
        } else {
            ++it;
        }
    }
    QQuickWindow* win = window();
    for (const Draw& d : draws_) {
        QSGTexture* tex = root->textures.value(d.key);
        if (!tex) {
            const auto tile = tiles_.constFind(d.key);
            if (tile == tiles_.cend() || tile->image.isNull() || !win) continue;
            tex = win->createTextureFromImage(tile->image);
            if (!tex) continue;
            tex->setFiltering(QSGTexture::Linear);
            root->textures.insert(d.key, tex);
        }
        auto* node = new QSGSimpleTextureNode;
        node->setTexture(tex);
        // One texture can serve several nodes, as when an ancestor stands in for several cells,
        // and it outlives the nodes, which are rebuilt on every call. The root frees it.
        node->setOwnsTexture(false);
        node->setFiltering(QSGTexture::Linear);
        node->setRect(d.target);
        node->setSourceRect(d.source);
        if (d.opacity < 1.0) {
            auto* fade = new QSGOpacityNode;
            fade->setOpacity(d.opacity);
            fade->appendChildNode(node);
            root->appendChildNode(fade);
        } else {
            root->appendChildNode(node);
        }
    }
    texturesDirty_ = false;
    return root;
}

void TileLayer::releaseResources() {
    texturesDirty_ = true;
}
