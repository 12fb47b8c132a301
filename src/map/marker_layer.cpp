#include "map/marker_layer.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <cmath>

#include "base/scheduler.h"
#include "map/internal/fan_out_layout.h"
#include "map/map_cluster.h"
#include "map/map_popup_controller.h"
#include "map/map_view.h"

namespace {

QString keyText(const QVariant& key) {
    return key.toString();
}

// Frames of a glide: the layer is laid out again this often while a marker glides.
constexpr std::chrono::milliseconds kGlideFrame{16};

double normalisedCourse(double c) {
    c = std::fmod(c, 360.0);
    return c < 0 ? c + 360.0 : c;
}

}  // namespace

MarkerLayer::MarkerLayer(QQuickItem* parent)
    : MapLayer(parent),
      index_(ClusterIndex::Options{kClusterRadius, int(MapCamera::kMinimumZoom), kMaxClusterZoom,
                                   256.0}) {}

MarkerLayer::~MarkerLayer() {
    clearItems();
}

void MarkerLayer::setModel(QAbstractItemModel* m) {
    if (m == model_) return;
    for (const auto& c : modelConnections_) disconnect(c);
    modelConnections_.clear();
    model_ = m;
    if (m) {
        const auto full = [this] { rebuild(); };
        modelConnections_ << connect(m, &QAbstractItemModel::modelReset, this, full)
                          << connect(m, &QAbstractItemModel::rowsInserted, this, full)
                          << connect(m, &QAbstractItemModel::rowsRemoved, this, full)
                          << connect(m, &QAbstractItemModel::rowsMoved, this, full)
                          << connect(m, &QAbstractItemModel::layoutChanged, this, full)
                          << connect(m, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex& a, const QModelIndex& b) {
                                         for (int r = a.row(); r <= b.row(); ++r) updateRow(r);
                                         polish();
                                     });
    }
    rebuild();
    emit modelChanged();
}

void MarkerLayer::setPopupController(MapPopupController* c) {
    if (c == popups_) return;
    disconnect(popupConnection_);
    popups_ = c;
    if (c)
        popupConnection_ =
            connect(c, &MapPopupController::openKeysChanged, this, [this] { polish(); });
    emit delegatesChanged();
    polish();
}

int MarkerLayer::markerItemCount() const {
    int n = 0;
    for (const auto& e : entries_) n += e.item ? 1 : 0;
    return n;
}

int MarkerLayer::clusterItemCount() const {
    int n = 0;
    for (const auto& c : clusters_) n += c.item && c.item->isVisible() ? 1 : 0;
    return n;
}

void MarkerLayer::fillData(Entry& e, int row) {
    if (!e.data) return;
    const auto roles = model_->roleNames();
    const QModelIndex idx = model_->index(row, 0);
    for (auto it = roles.cbegin(); it != roles.cend(); ++it)
        e.data->insert(QString::fromUtf8(it.value()), model_->data(idx, it.key()));
}

void MarkerLayer::clearItems() {
    for (auto& e : entries_) destroyItem(e.item, e.context);
    for (auto& c : clusters_) {
        destroyItem(c.item, c.context);
        // After its item: the delegate's bindings read it until the item goes.
        if (c.object) c.object->deleteLater();
    }
    clusters_.clear();
    for (auto& p : popupItems_) destroyItem(p.item, p.context);
    popupItems_.clear();
}

void MarkerLayer::rebuild() {
    clearItems();
    glideTimer_.reset();
    entries_.clear();
    pointRow_.clear();
    spread_.reset();
    std::vector<ClusterIndex::Point> points;
    if (model_) {
        const int rows = model_->rowCount();
        const auto roles = model_->roleNames();
        const int coordRole = roles.key(coordinateRole_.toUtf8(), -1);
        const int keyRole = roles.key(keyRole_.toUtf8(), -1);
        entries_.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const QModelIndex idx = model_->index(r, 0);
            Entry& e = entries_[std::size_t(r)];
            e.key = keyRole >= 0 ? model_->data(idx, keyRole) : QVariant(r);
            e.coordinate = model_->data(idx, coordRole).value<QGeoCoordinate>();
            if (!e.coordinate.isValid()) continue;
            if (glide_ && map()) e.updatedMs = map()->scheduler()->nowMSecsSinceEpoch();
            const QPointF w = MapCamera::toWorld(e.coordinate);
            e.point = int(points.size());
            points.push_back({w.x(), w.y()});
            pointRow_.push_back(r);
        }
    }
    index_.load(points);
    polish();
}

void MarkerLayer::updateRow(int row) {
    if (!model_ || row < 0 || row >= int(entries_.size())) return;
    Entry& e = entries_[std::size_t(row)];
    const auto roles = model_->roleNames();
    const QModelIndex idx = model_->index(row, 0);
    const int coordRole = roles.key(coordinateRole_.toUtf8(), -1);
    const QGeoCoordinate previous = e.coordinate;
    e.coordinate = model_->data(idx, coordRole).value<QGeoCoordinate>();
    const bool moved = e.coordinate != previous;
    const qint64 now = glide_ && moved ? nowMs() : 0;
    // A new glide starts where the marker is drawn, mid-way through an earlier one, and
    // turns from the course it shows.
    QPointF drawnWorld;
    QVariant drawnCourse;
    if (moved && e.item && previous.isValid()) {
        drawnWorld = e.glide ? glidePosition(e, now) : MapCamera::toWorld(previous);
        if (e.data && !courseRole_.isEmpty()) drawnCourse = e.data->value(courseRole_);
    }
    if (e.coordinate.isValid()) {
        const QPointF w = MapCamera::toWorld(e.coordinate);
        if (e.point >= 0) {
            index_.move(e.point, w.x(), w.y());
        } else {
            e.point = index_.insert(w.x(), w.y());
            if (int(pointRow_.size()) <= e.point) pointRow_.resize(std::size_t(e.point) + 1, -1);
            pointRow_[std::size_t(e.point)] = row;
        }
    } else if (e.point >= 0) {
        index_.remove(e.point);
        e.point = -1;
    }
    fillData(e, row);
    if (!moved) return;
    e.glide.reset();
    if (glide_ && e.item && previous.isValid() && e.coordinate.isValid())
        startGlide(e, drawnWorld, drawnCourse, now);
    if (glide_) e.updatedMs = now;
}

qint64 MarkerLayer::nowMs() {
    MapView* view = map();
    return view ? view->scheduler()->nowMSecsSinceEpoch() : 0;
}

double MarkerLayer::courseTurn(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

void MarkerLayer::startGlide(Entry& e, QPointF fromWorld, const QVariant& fromCourse, qint64 now) {
    if (!map()) return;
    // The first change seen of a row glides for the longest time allowed.
    const qint64 since = e.updatedMs >= 0 ? now - e.updatedMs : maxGlideMs_;
    const qint64 duration = std::clamp<qint64>(since, 0, maxGlideMs_);
    if (duration <= 0) return;
    Glide g;
    g.fromWorld = fromWorld;
    g.toWorld = MapCamera::toWorld(e.coordinate);
    g.startMs = now;
    g.durationMs = duration;
    if (e.data && !courseRole_.isEmpty() && fromCourse.isValid()) {
        const QVariant to = e.data->value(courseRole_);
        bool fromOk = false, toOk = false;
        g.fromCourse = fromCourse.toDouble(&fromOk);
        g.toCourse = to.toDouble(&toOk);
        g.turns = fromOk && toOk && to.isValid();
        // The delegate shows the course it had; the glide turns it.
        if (g.turns) e.data->insert(courseRole_, g.fromCourse);
    }
    e.glide = g;
    if (!glideTimer_) {
        if (MapView* view = map())
            glideTimer_ = view->scheduler()->periodic(kGlideFrame, [this] { polish(); });
    }
}

QPointF MarkerLayer::glidePosition(Entry& e, qint64 now) {
    Glide& g = *e.glide;
    const double t =
        std::clamp(double(now - g.startMs) / double(std::max<qint64>(1, g.durationMs)), 0.0, 1.0);
    const QPointF at = g.fromWorld + (g.toWorld - g.fromWorld) * t;
    if (g.turns && e.data)
        e.data->insert(courseRole_,
                       normalisedCourse(g.fromCourse + courseTurn(g.fromCourse, g.toCourse) * t));
    if (t >= 1.0) e.glide.reset();
    return at;
}

int MarkerLayer::glidingCount() const {
    int n = 0;
    for (const auto& e : entries_) n += e.glide ? 1 : 0;
    return n;
}

QQuickItem* MarkerLayer::create(QQmlComponent* component, QQmlContext* context,
                                const QVariantMap& properties) {
    QObject* obj = component->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(obj);
    if (!item) {
        delete obj;
        return nullptr;
    }
    // What the context offers is also handed to the delegate's own properties of those names
    // (typically required properties), so a delegate can declare what it reads.
    QVariantMap declared;
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        if (obj->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            declared.insert(it.key(), it.value());
    if (!declared.isEmpty()) component->setInitialProperties(obj, declared);
    item->setParentItem(this);
    component->completeCreate();
    return item;
}

void MarkerLayer::destroyItem(QQuickItem*& item, QQmlContext*& context) {
    if (item) {
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
    }
    if (context) context->deleteLater();
    item = nullptr;
    context = nullptr;
}

void MarkerLayer::placeMarker(Entry& e, QPointF screen) {
    const qreal w = e.item->width() > 0 ? e.item->width() : markerWidth_;
    const qreal h = e.item->height() > 0 ? e.item->height() : markerHeight_;
    e.item->setPosition(QPointF(screen.x() - w / 2.0, screen.y() - h / 2.0));
}

void MarkerLayer::updatePolish() {
    MapView* view = map();
    if (!view || !delegate_ || !model_) return;
    const MapCamera& cam = view->camera();
    ++pass_;
    if (spread_ && std::abs(spread_->zoom - cam.zoom()) > 1e-9) spread_.reset();

    double x0, y0, x1, y1;
    cam.visibleWorldBox(&x0, &y0, &x1, &y1);
    const double margin = std::max(markerWidth_, markerHeight_) / cam.scale();
    const bool clustering = clusterDelegate_ != nullptr;
    index_.query(x0 - margin, y0 - margin, x1 + margin, y1 + margin,
                 clustering ? cam.zoom() : kMaxClusterZoom + 1, result_);

    QQmlContext* parentContext = qmlContext(this);
    if (!parentContext) parentContext = delegate_->creationContext();
    QHash<int, QRectF> rowRects, clusterRects;
    const qint64 now = glideTimer_ ? nowMs() : 0;

    const auto showRow = [&](int row, QPointF screen, bool alone) {
        Entry& e = entries_[std::size_t(row)];
        e.seen = pass_;
        if (e.glide) {
            if (alone && e.item)
                screen = cam.worldToScreen(glidePosition(e, now));
            else
                e.glide.reset();
        }
        if (!e.item) {
            e.context = new QQmlContext(parentContext);
            e.data = new QQmlPropertyMap(e.context);
            fillData(e, row);
            const QVariantMap offered{
                {QStringLiteral("model"), QVariant::fromValue<QObject*>(e.data)},
                {QStringLiteral("markerKey"), e.key},
                {QStringLiteral("index"), row}};
            for (auto it = offered.cbegin(); it != offered.cend(); ++it)
                e.context->setContextProperty(it.key(), it.value());
            e.item = create(delegate_, e.context, offered);
            ++creations_;
            if (!e.item) return;
            if (e.item->width() <= 0) e.item->setSize({markerWidth_, markerHeight_});
        }
        placeMarker(e, screen);
        rowRects.insert(row, QRectF(e.item->position(), e.item->size()));
    };

    std::size_t slot = 0;
    for (std::size_t i = 0; i < result_.clusters.size(); ++i) {
        const auto& c = result_.clusters[i];
        if (c.count == 1 || !clustering) {
            if (c.point >= 0 && c.point < int(pointRow_.size()))
                showRow(pointRow_[std::size_t(c.point)], cam.worldToScreen({c.x, c.y}), true);
            continue;
        }
        const QPointF centre = cam.worldToScreen({c.x, c.y});
        // A spread cluster shows its markers around it instead of itself.
        if (spread_ && !spread_->rows.empty() &&
            entries_[std::size_t(spread_->rows.front())].point >= 0 &&
            index_.contains(result_, c, entries_[std::size_t(spread_->rows.front())].point)) {
            const auto offsets = FanOutLayout::offsets(int(spread_->rows.size()));
            for (std::size_t k = 0; k < spread_->rows.size(); ++k)
                showRow(spread_->rows[k], centre + offsets[qsizetype(k)], false);
            continue;
        }
        if (slot >= clusters_.size()) clusters_.push_back({});
        ClusterSlot& s = clusters_[slot];
        if (!s.item) {
            s.object = new MapCluster(this, int(slot));
            s.context = new QQmlContext(parentContext);
            s.context->setContextProperty(QStringLiteral("cluster"), s.object);
            s.item = create(clusterDelegate_, s.context,
                            {{QStringLiteral("cluster"), QVariant::fromValue<QObject*>(s.object)}});
            if (!s.item) continue;
        }
        s.result = int(i);
        s.object->set(c.count, MapCamera::toCoordinate({c.x, c.y}));
        s.item->setVisible(true);
        const qreal w = s.item->width() > 0 ? s.item->width() : kClusterBox;
        const qreal h = s.item->height() > 0 ? s.item->height() : kClusterBox;
        s.item->setPosition(QPointF(centre.x() - w / 2.0, centre.y() - h / 2.0));
        clusterRects.insert(int(slot), QRectF(s.item->position(), QSizeF(w, h)));
        ++slot;
    }
    // Cluster slots beyond this pass are hidden and kept for the next one.
    for (std::size_t k = slot; k < clusters_.size(); ++k) {
        clusters_[k].result = -1;
        if (clusters_[k].object) clusters_[k].object->refresh();
        if (clusters_[k].item) clusters_[k].item->setVisible(false);
    }
    // Markers that left the screen (or went into a cluster) go, and stop gliding.
    bool gliding = false;
    for (auto& e : entries_) {
        if (e.item && e.seen != pass_) {
            destroyItem(e.item, e.context);
            e.data = nullptr;
        }
        if (e.glide && !e.item) e.glide.reset();
        gliding = gliding || e.glide.has_value();
    }
    if (!gliding) glideTimer_.reset();
    layoutPopups(rowRects, clusterRects);
    emit laidOut();
}

void MarkerLayer::layoutPopups(const QHash<int, QRectF>& rowRects,
                               const QHash<int, QRectF>& clusterRects) {
    QSet<QString> open;
    if (popups_ && popupDelegate_) {
        QQmlContext* parentContext = qmlContext(this);
        if (!parentContext) parentContext = popupDelegate_->creationContext();
        for (const QVariant& key : popups_->openKeys()) {
            // Where the marker is: on its own, or inside a cluster.
            std::optional<QRectF> anchor;
            int row = -1;
            for (std::size_t r = 0; r < entries_.size(); ++r)
                if (entries_[r].key == key) {
                    row = int(r);
                    break;
                }
            if (row < 0) continue;
            if (rowRects.contains(row)) {
                anchor = rowRects.value(row);
            } else if (entries_[std::size_t(row)].point >= 0) {
                for (auto it = clusterRects.cbegin(); it != clusterRects.cend(); ++it) {
                    const auto& s = clusters_[std::size_t(it.key())];
                    if (s.result >= 0 &&
                        index_.contains(result_, result_.clusters[std::size_t(s.result)],
                                        entries_[std::size_t(row)].point)) {
                        anchor = it.value();
                        break;
                    }
                }
            }
            if (!anchor) continue;
            const QString k = keyText(key);
            open.insert(k);
            Popup& p = popupItems_[k];
            if (!p.item) {
                p.context = new QQmlContext(parentContext);
                auto* data = new QQmlPropertyMap(p.context);
                Entry& e = entries_[std::size_t(row)];
                const auto roles = model_->roleNames();
                for (auto it = roles.cbegin(); it != roles.cend(); ++it)
                    data->insert(QString::fromUtf8(it.value()),
                                 model_->data(model_->index(row, 0), it.key()));
                const QVariantMap offered{
                    {QStringLiteral("model"), QVariant::fromValue<QObject*>(data)},
                    {QStringLiteral("markerKey"), e.key}};
                for (auto it = offered.cbegin(); it != offered.cend(); ++it)
                    p.context->setContextProperty(it.key(), it.value());
                p.item = create(popupDelegate_, p.context, offered);
                if (!p.item) continue;
                p.item->setZ(1);
            }
            p.item->setPosition(popupPosition(*anchor, p.item->size()));
        }
    }
    for (auto it = popupItems_.begin(); it != popupItems_.end();) {
        if (!open.contains(it.key())) {
            destroyItem(it->item, it->context);
            it = popupItems_.erase(it);
        } else {
            ++it;
        }
    }
}

QPointF MarkerLayer::popupPosition(const QRectF& anchor, QSizeF size) const {
    QPointF at(anchor.center().x() - size.width() / 2.0, anchor.top() - size.height());
    // A marker near an edge keeps its pop-up whole: below the marker when there is no room
    // above it, and moved in from the sides. A marker off the layer keeps the pop-up with it.
    if (!QRectF(QPointF(), this->size()).contains(anchor.center())) return at;
    if (at.y() < 0 && anchor.bottom() + size.height() <= height()) at.setY(anchor.bottom());
    if (width() > size.width()) at.setX(std::clamp(at.x(), 0.0, width() - size.width()));
    return at;
}

std::vector<int> MarkerLayer::clusterRows(int slot) const {
    std::vector<int> rows;
    if (slot < 0 || slot >= int(clusters_.size()) || clusters_[std::size_t(slot)].result < 0)
        return rows;
    const auto& c = result_.clusters[std::size_t(clusters_[std::size_t(slot)].result)];
    for (int p : index_.leaves(result_, c)) rows.push_back(pointRow_[std::size_t(p)]);
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool MarkerLayer::clusterContains(int slot, const QVariant& key) const {
    if (slot < 0 || slot >= int(clusters_.size()) || clusters_[std::size_t(slot)].result < 0)
        return false;
    const auto& c = result_.clusters[std::size_t(clusters_[std::size_t(slot)].result)];
    for (const auto& e : entries_)
        if (e.key == key) return e.point >= 0 && index_.contains(result_, c, e.point);
    return false;
}

void MarkerLayer::activateCluster(int slot) {
    MapView* view = map();
    if (!view) return;
    const std::vector<int> rows = clusterRows(slot);
    if (rows.size() < 2) return;
    GeoBounds bounds;
    for (int r : rows)
        bounds.extend(entries_[std::size_t(r)].coordinate.latitude(),
                      entries_[std::size_t(r)].coordinate.longitude());
    const MapCamera& cam = view->camera();
    const auto fit = cam.fit(bounds, kClusterFitPadding, kClusterFitMaxZoom, view->minimumZoom(),
                             view->maximumZoom());
    const bool onePoint = bounds.north() == bounds.south() && bounds.east() == bounds.west();
    if (!onePoint && fit.zoom > cam.zoom() + 1e-6) {
        view->animateTo(fit.centerWorld, fit.zoom, 500, QEasingCurve(QEasingCurve::InOutQuad));
        return;
    }
    // Zooming cannot split it: spread its markers around it.
    const auto& c = result_.clusters[std::size_t(clusters_[std::size_t(slot)].result)];
    spread_ = Spread{rows, cam.zoom(), QPointF(c.x, c.y)};
    polish();
}
