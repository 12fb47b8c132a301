#include "map/marker_layer.h"

#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <cmath>

#include "base/scheduler.h"
#include "map/internal/fan_out_layout.h"
#include "map/map_cluster.h"
#include "map/map_popup_controller.h"
#include "map/map_view.h"

namespace {

// Pop-up items are stored under this text, so keys have to differ as text, not only as variants.
QString keyText(const QVariant& key) {
    return key.toString();
}

// Frames of a glide: the layer is laid out again this often while a marker glides.
constexpr std::chrono::milliseconds kGlideFrame{16};

// Brings an angle into the range from 0 to 360. fmod keeps the sign of its input, so -30 stays -30
// and becomes 330, while 725 gives 5.
double normalisedCourse(double c) {
    c = std::fmod(c, 360.0);
    return c < 0 ? c + 360.0 : c;
}

// The names the layer hands over besides the roles.
const QString kMarkerKey = QStringLiteral("markerKey");
const QString kIndex = QStringLiteral("index");
const QString kCluster = QStringLiteral("cluster");

// `value` as the property's type holds it, so that a value that did not change compares equal
// to what the property holds (a role may give a string for a url property). A value that does
// not convert stays as it is.
QVariant asPropertyType(const QVariant& value, const QMetaProperty& property) {
    const QMetaType type = property.metaType();
    if (value.metaType() == type || type == QMetaType::fromType<QVariant>()) return value;
    // A failed convert() does not leave the variant as it was, so the conversion works on a copy
    // and the caller gets the original back.
    QVariant converted = value;
    return converted.convert(type) ? converted : value;
}

}  // namespace

MarkerLayer::MarkerLayer(QQuickItem* parent)
    : MapLayer(parent),
      index_(ClusterIndex::Options{kClusterRadius, int(MapCamera::kMinimumZoom), kMaxClusterZoom,
                                   256.0}) {
    connect(this, &MarkerLayer::delegatesChanged, this, &MarkerLayer::forgetReplacedDelegates);
    // Another course role: what the marker delegates turn is learnt again.
    connect(this, &MarkerLayer::glideChanged, this, [this] {
        auto& d = markerProperties_;
        // course is a position in d.roles, not a role number. It stays -1 when the delegate has no
        // property for the new role, and glides then move the marker without turning it.
        d.course = -1;
        for (std::size_t i = 0; i < d.roles.size(); ++i)
            if (d.roles[i].name == courseRole_) d.course = int(i);
    });
}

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
                          << connect(m, &QAbstractItemModel::rowsInserted, this,
                                     [this](const QModelIndex& parent, int first, int last) {
                                         if (parent.isValid()) return;
                                         insertRows(first, last);
                                     })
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

void MarkerLayer::setShownRole(const QString& role) {
    if (role == shownRole_) return;
    shownRole_ = role;
    rebuild();
    emit modelChanged();
}

QGeoCoordinate MarkerLayer::rowCoordinate(const QModelIndex& idx, int coordRole,
                                          int shownRole) const {
    // The invalid coordinate returned for a hidden row is what keeps it out of the index. A
    // negative shownRole means no filter, which is also the case when the model has no role of
    // that name.
    if (shownRole >= 0 && !model_->data(idx, shownRole).toBool()) return {};
    return model_->data(idx, coordRole).value<QGeoCoordinate>();
}

void MarkerLayer::setPopupController(MapPopupController* c) {
    if (c == popups_) return;
    disconnect(popupConnection_);
    popups_ = c;
    if (c)
        popupConnection_ =
            connect(c, &MapPopupController::openKeysChanged, this, [this] { polish(); });
    // forgetReplacedDelegates() hears this signal too, but it compares components, so a new
    // controller alone costs no marker items.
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
    // Cluster items are pooled: one left from a layout with more clusters is hidden, not
    // destroyed, so only visible ones count.
    for (const auto& c : clusters_) n += c.item && c.item->isVisible() ? 1 : 0;
    return n;
}

QVariantMap MarkerLayer::rowProperties(const DelegateProperties& d, int row,
                                       const QVariant& key) const {
    QVariantMap properties;
    const QModelIndex idx = model_->index(row, 0);
    for (const auto& r : d.roles) properties.insert(r.name, model_->data(idx, r.role));
    if (d.markerKey >= 0) properties.insert(kMarkerKey, key);
    if (d.index >= 0) properties.insert(kIndex, row);
    return properties;
}

void MarkerLayer::updateProperties(Entry& e, int row) {
    if (!e.item) return;
    const QMetaObject* meta = e.item->metaObject();
    const QModelIndex idx = model_->index(row, 0);
    for (const auto& r : markerProperties_.roles) {
        const QMetaProperty property = meta->property(r.property);
        const QVariant value = asPropertyType(model_->data(idx, r.role), property);
        // Unchanged values are not written, so a data change runs only the setters it concerns.
        // The index property needs no update here, because a row cannot shift without a rebuild.
        if (property.read(e.item) != value) property.write(e.item, value);
    }
}

// Reads the course from the delegate and not from the model, so during a glide it gives the angle
// on screen. The result is invalid when there is no item or it has no course property.
QVariant MarkerLayer::shownCourse(const Entry& e) const {
    const auto& d = markerProperties_;
    if (!e.item || d.course < 0) return {};
    return e.item->metaObject()->property(d.roles[std::size_t(d.course)].property).read(e.item);
}

void MarkerLayer::showCourse(Entry& e, double course) {
    const auto& d = markerProperties_;
    if (!e.item || d.course < 0) return;
    e.item->metaObject()->property(d.roles[std::size_t(d.course)].property).write(e.item, course);
}

void MarkerLayer::clearItems() {
    for (auto& e : entries_) destroyItem(e.item);
    for (auto& c : clusters_) {
        destroyItem(c.item);
        // After its item: the delegate's bindings read it until the item goes.
        if (c.object) c.object->deleteLater();
    }
    clusters_.clear();
    for (auto& p : popupItems_) destroyItem(p.item);
    popupItems_.clear();
}

void MarkerLayer::forgetReplacedDelegates() {
    // What was learnt of a component holds for its items only: the items of a component that
    // was replaced go, and the new one's are made at the next layout.
    if (markerProperties_.component && markerProperties_.component != delegate_) {
        for (auto& e : entries_) {
            destroyItem(e.item);
            e.glide.reset();
        }
        // With the component pointer gone, the next create() sees a mismatch and learns the new
        // delegate's properties. Property indexes of the old component must not be used on items
        // of the new one.
        markerProperties_ = {};
    }
    if (clusterProperties_.component && clusterProperties_.component != clusterDelegate_) {
        for (auto& c : clusters_) {
            destroyItem(c.item);
            if (c.object) c.object->deleteLater();
        }
        clusters_.clear();
        clusterProperties_ = {};
    }
    if (popupProperties_.component && popupProperties_.component != popupDelegate_) {
        for (auto& p : popupItems_) destroyItem(p.item);
        popupItems_.clear();
        popupProperties_ = {};
    }
    polish();
}

void MarkerLayer::rebuild() {
    clearItems();
    // The roles may be others now: what the delegates declare of them is learnt again.
    markerProperties_ = {};
    popupProperties_ = {};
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
        const int shownRole = shownRole_.isEmpty() ? -1 : roles.key(shownRole_.toUtf8(), -1);
        entries_.resize(std::size_t(rows));
        for (int r = 0; r < rows; ++r) {
            const QModelIndex idx = model_->index(r, 0);
            Entry& e = entries_[std::size_t(r)];
            e.key = keyRole >= 0 ? model_->data(idx, keyRole) : QVariant(r);
            e.coordinate = rowCoordinate(idx, coordRole, shownRole);
            if (!e.coordinate.isValid()) continue;
            if (glide_ && map()) e.updatedMs = map()->scheduler()->monotonicMs();
            const QPointF w = MapCamera::toWorld(e.coordinate);
            e.point = int(points.size());
            points.push_back({w.x(), w.y()});
            pointRow_.push_back(r);
        }
    }
    index_.load(points);
    polish();
}

void MarkerLayer::insertRows(int first, int last) {
    if (!model_ || first != int(entries_.size()) || last < first ||
        model_->rowCount() != last + 1) {
        rebuild();
        return;
    }
    const auto roles = model_->roleNames();
    const int coordRole = roles.key(coordinateRole_.toUtf8(), -1);
    const int keyRole = roles.key(keyRole_.toUtf8(), -1);
    const int shownRole = shownRole_.isEmpty() ? -1 : roles.key(shownRole_.toUtf8(), -1);
    const qint64 now = glide_ && map() ? nowMs() : 0;
    entries_.resize(std::size_t(last) + 1);
    for (int r = first; r <= last; ++r) {
        const QModelIndex idx = model_->index(r, 0);
        Entry& e = entries_[std::size_t(r)];
        e.key = keyRole >= 0 ? model_->data(idx, keyRole) : QVariant(r);
        e.coordinate = rowCoordinate(idx, coordRole, shownRole);
        if (!e.coordinate.isValid()) continue;
        if (glide_ && map()) e.updatedMs = now;
        const QPointF w = MapCamera::toWorld(e.coordinate);
        e.point = index_.insert(w.x(), w.y());
        if (int(pointRow_.size()) <= e.point) pointRow_.resize(std::size_t(e.point) + 1, -1);
        pointRow_[std::size_t(e.point)] = r;
    }
    polish();
}

void MarkerLayer::updateRow(int row) {
    if (!model_ || row < 0 || row >= int(entries_.size())) return;
    Entry& e = entries_[std::size_t(row)];
    const auto roles = model_->roleNames();
    const QModelIndex idx = model_->index(row, 0);
    const int coordRole = roles.key(coordinateRole_.toUtf8(), -1);
    const int shownRole = shownRole_.isEmpty() ? -1 : roles.key(shownRole_.toUtf8(), -1);
    const QGeoCoordinate previous = e.coordinate;
    e.coordinate = rowCoordinate(idx, coordRole, shownRole);
    const bool moved = e.coordinate != previous;
    const qint64 now = glide_ && moved ? nowMs() : 0;
    // A new glide starts where the marker is drawn, mid-way through an earlier one, and
    // turns from the course it shows.
    QPointF drawnWorld;
    QVariant drawnCourse;
    // This has to happen before updateProperties() puts the new course into the delegate and
    // before the old glide is reset. glidePosition() also turns the delegate to the present
    // moment, so shownCourse() reads the angle that belongs to the drawn place.
    if (moved && e.item && previous.isValid()) {
        drawnWorld = e.glide ? glidePosition(e, now) : MapCamera::toWorld(previous);
        drawnCourse = shownCourse(e);
    }
    if (e.coordinate.isValid()) {
        const QPointF w = MapCamera::toWorld(e.coordinate);
        if (e.point >= 0) {
            index_.move(e.point, w.x(), w.y());
        } else {
            e.point = index_.insert(w.x(), w.y());
            // The new point may lie past the end of the table: with 5 entries and point 5 it grows
            // to 6. Gaps are filled with -1, which is no row.
            if (int(pointRow_.size()) <= e.point) pointRow_.resize(std::size_t(e.point) + 1, -1);
            pointRow_[std::size_t(e.point)] = row;
        }
    } else if (e.point >= 0) {
        index_.remove(e.point);
        // With -1 the row counts as having no point, so its next valid coordinate is inserted and
        // not moved.
        e.point = -1;
    }
    updateProperties(e, row);
    if (!moved) return;
    // The earlier glide aims at the old target. If startGlide() then sets none, for want of time
    // between two changes, the marker jumps to its new place.
    e.glide.reset();
    if (glide_ && e.item && previous.isValid() && e.coordinate.isValid())
        startGlide(e, drawnWorld, drawnCourse, now);
    if (glide_) e.updatedMs = now;
}

qint64 MarkerLayer::nowMs() {
    MapView* view = map();
    return view ? view->scheduler()->monotonicMs() : 0;
}

// Gives the shorter turn, above -180 and up to 180. From 350 to 10 the difference is -340, which
// becomes 20; from 10 to 350 it is 340, which becomes -20. A half turn comes out as 180 either
// way.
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
    // A glide lasts as long as the pause before this change, so with steady updates it ends about
    // when the next one comes. With a limit of 2000, a pause of 800 glides for 800 and one of 5000
    // for 2000. A pause of 0 gives no glide.
    const qint64 duration = std::clamp<qint64>(since, 0, maxGlideMs_);
    if (duration <= 0) return;
    Glide g;
    g.fromWorld = fromWorld;
    g.toWorld = MapCamera::toWorld(e.coordinate);
    g.startMs = now;
    g.durationMs = duration;
    if (fromCourse.isValid()) {
        // updateRow() has already written the new row values, so what the delegate holds now is
        // the target course. A course that is not a number leaves turns false, and just the
        // position glides.
        const QVariant to = shownCourse(e);
        bool fromOk = false, toOk = false;
        g.fromCourse = fromCourse.toDouble(&fromOk);
        g.toCourse = to.toDouble(&toOk);
        g.turns = fromOk && toOk && to.isValid();
        // The delegate shows the course it had; the glide turns it.
        if (g.turns) showCourse(e, g.fromCourse);
    }
    e.glide = g;
    // All glides share one timer. It only asks for layouts; updatePolish() moves the markers and
    // drops the timer when no glide is left.
    if (!glideTimer_) {
        if (MapView* view = map())
            glideTimer_ = view->scheduler()->periodic(kGlideFrame, [this] { polish(); });
    }
}

// Besides giving the place at `now`, this turns the delegate and ends a glide that has arrived.
// Started at 1000 for 400, a glide is at t = 0.25 when now is 1100: a quarter of the way, and a
// course from 350 to 10 shows 355.
QPointF MarkerLayer::glidePosition(Entry& e, qint64 now) {
    Glide& g = *e.glide;
    const double t =
        std::clamp(double(now - g.startMs) / double(std::max<qint64>(1, g.durationMs)), 0.0, 1.0);
    const QPointF at = g.fromWorld + (g.toWorld - g.fromWorld) * t;
    if (g.turns)
        showCourse(e, normalisedCourse(g.fromCourse + courseTurn(g.fromCourse, g.toCourse) * t));
    // g refers into e.glide and is gone after this reset, so the position is worked out before it.
    if (t >= 1.0) e.glide.reset();
    return at;
}

int MarkerLayer::glidingCount() const {
    int n = 0;
    for (const auto& e : entries_) n += e.glide ? 1 : 0;
    return n;
}

void MarkerLayer::learn(DelegateProperties& d, const QQmlComponent* component,
                        const QObject& object) {
    d = {};
    d.component = component;
    const QMetaObject* meta = object.metaObject();
    // Item's own properties (and QObject's) come first in every item's meta-object.
    const int own = QQuickItem::staticMetaObject.propertyCount();
    const auto declared = [&](const QString& name) {
        // A role named like one of Item's own properties, such as width or opacity, gets -1 unless
        // the delegate declares that name itself. Model data therefore does not overwrite the
        // item's geometry or look.
        const int i = meta->indexOfProperty(name.toUtf8().constData());
        return i >= own && meta->property(i).isWritable() ? i : -1;
    };
    d.markerKey = declared(kMarkerKey);
    d.index = declared(kIndex);
    d.cluster = declared(kCluster);
    if (!model_) return;
    const auto roles = model_->roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        const QString name = QString::fromUtf8(it.value());
        if (name == kMarkerKey || name == kIndex) continue;  // the layer's own
        const int property = declared(name);
        if (property < 0) continue;
        // Taken before the push_back below, so it is the position this role is about to get.
        if (name == courseRole_) d.course = int(d.roles.size());
        d.roles.push_back({it.key(), name, property});
    }
}

QQuickItem* MarkerLayer::create(
    QQmlComponent* component, DelegateProperties& d,
    const std::function<QVariantMap(const DelegateProperties&)>& offer) {
    // A component of a file under `ComponentBehavior: Bound` can be made only in the context
    // it was declared in; one made in C++ has none and is made in the layer's.
    QQmlContext* context = component->creationContext();
    if (!context) context = qmlContext(this);
    if (!context) context = component->engine() ? component->engine()->rootContext() : nullptr;
    // A component that is still loading, or failed (to compile, or to complete a delegate:
    // QQmlComponent keeps that error), makes nothing; what went wrong was said once.
    if (!context || !component->isReady()) return nullptr;
    // Creation is split in two so that the initial properties and the parent are in place before
    // completeCreate() finishes the bindings and checks the required properties.
    QObject* obj = component->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(obj);
    // The cast is null both when nothing was created and when the root is not an Item. Callers
    // take null as nothing to place and go on without it.
    if (!item) {
        delete obj;
        return nullptr;
    }
    // Declared properties can be read only from an instance, so the first object of a component is
    // what teaches them. It must come before offer(), which picks its values by what was learnt.
    if (d.component != component) learn(d, component, *obj);
    const QVariantMap properties = offer(d);
    if (!properties.isEmpty()) component->setInitialProperties(obj, properties);
    item->setParentItem(this);
    component->completeCreate();
    // A delegate whose required properties were not all given is no delegate (as QML's own
    // views have it): it goes, and the layer says once what it lacked.
    if (const auto errors = component->errors(); !errors.isEmpty()) {
        if (!d.warned) {
            d.warned = true;
            for (const QQmlError& error : errors) qWarning().noquote() << error.toString();
        }
        item->setParentItem(nullptr);
        delete item;
        return nullptr;
    }
    return item;
}

// deleteLater() leaves the item alive until the event loop runs, so it is hidden and unparented
// first to leave the map at once. The pointer comes by reference and ends null, which the layer
// reads as having no item.
void MarkerLayer::destroyItem(QQuickItem*& item) {
    if (item) {
        item->setVisible(false);
        item->setParentItem(nullptr);
        item->deleteLater();
    }
    item = nullptr;
}

// Centres the item on the point: 40 by 40 at (100, 50) is placed at (80, 30). A delegate without a
// size is taken to have the layer's marker size.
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
    // result_ is replaced here: the cells emptied since the last layout can be reused.
    index_.reclaim();
    index_.query(x0 - margin, y0 - margin, x1 + margin, y1 + margin,
                 clustering ? cam.zoom() : kMaxClusterZoom + 1, result_);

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
            e.item = create(delegate_, markerProperties_, [&](const DelegateProperties& d) {
                return rowProperties(d, row, e.key);
            });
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
            if (!s.object) s.object = new MapCluster(this, int(slot));
            s.item = create(clusterDelegate_, clusterProperties_, [&](const DelegateProperties& d) {
                QVariantMap properties;
                if (d.cluster >= 0)
                    properties.insert(kCluster, QVariant::fromValue<QObject*>(s.object));
                return properties;
            });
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
        if (e.item && e.seen != pass_) destroyItem(e.item);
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
        for (const QVariant& key : popups_->openKeys()) {
            // Where the marker is: on its own, or inside a cluster.
            std::optional<QRectF> anchor;
            int row = -1;
            // The first row with the key wins if several share it. A key that no row has is
            // skipped, and its pop-up goes in the sweep at the end.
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
            // The marker is out of view, so its pop-up item goes, yet the key stays open in the
            // controller. The pop-up is made again when the marker comes back.
            if (!anchor) continue;
            const QString k = keyText(key);
            open.insert(k);
            Popup& p = popupItems_[k];
            if (!p.item) {
                p.item = create(popupDelegate_, popupProperties_, [&](const DelegateProperties& d) {
                    return rowProperties(d, row, entries_[std::size_t(row)].key);
                });
                if (!p.item) continue;
                p.item->setZ(1);
            }
            p.item->setPosition(popupPosition(*anchor, p.item->size()));
        }
    }
    // Whatever this pass did not confirm is removed. Without a controller or a pop-up delegate
    // `open` is empty, so the sweep takes them all.
    for (auto it = popupItems_.begin(); it != popupItems_.end();) {
        if (!open.contains(it.key())) {
            destroyItem(it->item);
            it = popupItems_.erase(it);
        } else {
            ++it;
        }
    }
}

// For a 40 by 40 anchor at (10, 20) and a 100 by 50 pop-up the first try is (-20, -30). It moves
// below the marker to y = 60 if the layer is at least 110 high, and to x = 0 from the side.
QPointF MarkerLayer::popupPosition(const QRectF& anchor, QSizeF size) const {
    QPointF at(anchor.center().x() - size.width() / 2.0, anchor.top() - size.height());
    // A marker near an edge keeps its pop-up whole: below the marker when there is no room
    // above it, and moved in from the sides. A marker off the layer keeps the pop-up with it.
    if (!QRectF(QPointF(), this->size()).contains(anchor.center())) return at;
    if (at.y() < 0 && anchor.bottom() + size.height() <= height()) at.setY(anchor.bottom());
    // std::clamp needs its lower bound not above the upper one, so a pop-up wider than the layer
    // skips this and stays centred on its marker.
    if (width() > size.width()) at.setX(std::clamp(at.x(), 0.0, width() - size.width()));
    return at;
}

std::vector<int> MarkerLayer::clusterRows(int slot) const {
    std::vector<int> rows;
    if (slot < 0 || slot >= int(clusters_.size()) || clusters_[std::size_t(slot)].result < 0)
        return rows;
    const auto& c = result_.clusters[std::size_t(clusters_[std::size_t(slot)].result)];
    for (int p : index_.leaves(result_, c)) rows.push_back(pointRow_[std::size_t(p)]);
    // Sorted, so that the order follows the model and not the inner order of the index.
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
    // Markers on one exact spot cannot be parted by any zoom, so they go straight to the spread
    // below.
    const bool onePoint = bounds.north() == bounds.south() && bounds.east() == bounds.west();
    // Zooming helps only if the fit lies above the present zoom. At the fit's limit or the view's
    // maximum it does not, and the cluster is spread instead.
    if (!onePoint && fit.zoom > cam.zoom() + 1e-6) {
        view->animateTo(fit.centerWorld, fit.zoom, 500, QEasingCurve(QEasingCurve::InOutQuad));
        return;
    }
    // Zooming cannot split it: spread its markers around it.
    const auto& c = result_.clusters[std::size_t(clusters_[std::size_t(slot)].result)];
    // The present zoom is kept for updatePolish() to compare with, and the centre is copied
    // because the next pass refills result_.
    spread_ = Spread{rows, cam.zoom(), QPointF(c.x, c.y)};
    polish();
}
