#pragma once

#include <QAbstractItemModel>
#include <QGeoCoordinate>
#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/scheduler_timer.h"
#include "map/cluster_index.h"
#include "map/map_layer.h"
#include "map/map_popup_controller.h"

class MapCluster;

// Markers from a list model: one delegate per row whose point is on screen, centred on it.
// A delegate gets its data as its own properties, set when it is made and kept up to date
// after: each property it declares named like one of the model's roles holds that role's value
// (Item's own properties, such as x, width or visible, are never set), `markerKey` the row's
// key and `index` the row. Delegates declare them as typed required properties
// (`required property double markerKey`; `required name` for a property of their base type).
// A delegate is made in its component's creation context, so that a component of a file under
// `pragma ComponentBehavior: Bound` reads that file's ids (or in the layer's context, for a
// component made in C++). A new delegate component replaces the delegates of the one before it
// at the next layout.
//
// Only what is on screen is instantiated; panning moves delegates, it does not re-create them.
// A changed row moves its marker and updates its properties without touching the others.
//
// Delegates take clicks only, on what they draw (a MouseArea over the picture, not the whole
// box): a press on one that moves becomes the map's pan (MapView filters its children's
// mouse events), and a click on an empty part of the box is a tap of the map.
//
// With a clusterDelegate, markers closer than `clusterRadius` pixels merge into clusters
// (none from zoom maxClusterZoom + 1 on); a cluster is a 30 x 30 box centred on its point
// whose delegate gets its MapCluster (count, coordinate, contains(key), watchedKey and the
// notifying containsWatched, activate()) in its `cluster` property; the layer reuses a
// cluster's delegate and MapCluster for whichever cluster its slot shows next. activate() zooms
// to fit the cluster's
// markers (80 px padding, at most zoom 17) or, when that cannot split it, spreads its markers
// around it: up to 8 on a 40 px circle, more on a spiral.
//
// With a popupController and a popupDelegate, each open key shows a pop-up whose bottom
// touches the top of its marker (or of the cluster that holds it). A pop-up gets `markerKey`
// and the row's roles as a marker does, as they are when it opens.
//
// With `glide` on, a marker on screen on its own whose row gets a new coordinate glides from
// where it is drawn to the new place over the time since the row's previous coordinate (at
// most `maxGlideMs`), on the map's Scheduler; its delegate's property named `courseRole`
// turns along the shorter way round. A marker off screen or inside a cluster moves at once.
// Clustering and hit-testing use the new coordinate from the start; the pop-up follows the
// drawn marker.
//
// With a `shownRole`, a row whose value of that role is false has no marker: it is neither
// drawn nor clustered nor hit, as if it had no coordinate, until the value turns true.
class MarkerLayer : public MapLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QQmlComponent* delegate MEMBER delegate_ NOTIFY delegatesChanged)
    Q_PROPERTY(QQmlComponent* clusterDelegate MEMBER clusterDelegate_ NOTIFY delegatesChanged)
    Q_PROPERTY(QQmlComponent* popupDelegate MEMBER popupDelegate_ NOTIFY delegatesChanged)
    Q_PROPERTY(MapPopupController* popupController READ popupController WRITE setPopupController
                   NOTIFY delegatesChanged)
    Q_PROPERTY(QString coordinateRole MEMBER coordinateRole_ NOTIFY modelChanged)
    Q_PROPERTY(QString keyRole MEMBER keyRole_ NOTIFY modelChanged)
    Q_PROPERTY(QString shownRole READ shownRole WRITE setShownRole NOTIFY modelChanged)
    Q_PROPERTY(qreal markerWidth MEMBER markerWidth_ NOTIFY delegatesChanged)
    Q_PROPERTY(qreal markerHeight MEMBER markerHeight_ NOTIFY delegatesChanged)
    Q_PROPERTY(bool glide MEMBER glide_ NOTIFY glideChanged)
    Q_PROPERTY(int maxGlideMs MEMBER maxGlideMs_ NOTIFY glideChanged)
    Q_PROPERTY(QString courseRole MEMBER courseRole_ NOTIFY glideChanged)
    Q_PROPERTY(int markerItemCount READ markerItemCount NOTIFY laidOut)
    Q_PROPERTY(int clusterItemCount READ clusterItemCount NOTIFY laidOut)

public:
    static constexpr double kClusterRadius = 45.0;
    static constexpr double kClusterBox = 30.0;
    static constexpr double kClusterFitPadding = 80.0;
    static constexpr double kClusterFitMaxZoom = 17.0;
    static constexpr int kMaxClusterZoom = 19;

    explicit MarkerLayer(QQuickItem* parent = nullptr);
    ~MarkerLayer() override;

    QAbstractItemModel* model() const { return model_; }
    void setModel(QAbstractItemModel* m);
    QString shownRole() const { return shownRole_; }
    void setShownRole(const QString& role);
    MapPopupController* popupController() const { return popups_; }
    void setPopupController(MapPopupController* c);

    int markerItemCount() const;
    int clusterItemCount() const;
    // Creations of marker delegates so far (tests and benchmarks).
    int markerCreations() const { return creations_; }

    // Used by MapCluster.
    bool clusterContains(int slot, const QVariant& key) const;
    void activateCluster(int slot);
    // Where a pop-up of `size` stands for the marker or cluster box `anchor`: above it,
    // centred, kept inside the layer while the anchor is.
    QPointF popupPosition(const QRectF& anchor, QSizeF size) const;
    // The screen offsets of a spread cluster's markers, in the order of its rows.
    std::vector<int> clusterRows(int slot) const;

    // Lays out now instead of at the next polish (tests, benchmarks).
    void layoutNow() { updatePolish(); }
    // Markers gliding now (tests, benchmarks).
    int glidingCount() const;

    // The shorter turn from one course to another, in degrees in (-180, 180].
    static double courseTurn(double from, double to);

signals:
    void modelChanged();
    void delegatesChanged();
    void laidOut();
    void glideChanged();

protected:
    void cameraChanged() override { polish(); }
    void updatePolish() override;

private:
    struct Glide {
        QPointF fromWorld, toWorld;
        qint64 startMs = 0;
        qint64 durationMs = 0;
        double fromCourse = 0, toCourse = 0;
        bool turns = false;
    };
    struct Entry {
        QVariant key;
        QGeoCoordinate coordinate;
        std::optional<Glide> glide;
        qint64 updatedMs = -1;  // when the coordinate last changed, on the Scheduler
        int point = -1;         // in the index
        QQuickItem* item = nullptr;
        quint64 seen = 0;
    };
    struct ClusterSlot {
        MapCluster* object = nullptr;
        QQuickItem* item = nullptr;
        int result = -1;  // in result_.clusters
    };
    struct Popup {
        QQuickItem* item = nullptr;
    };
    // What the objects of one delegate component declare of what the layer hands them: learnt
    // from the component's first object, so that later objects cost no look-up by name.
    struct DelegateProperties {
        struct Role {
            int role;
            QString name;
            int property;  // index in the delegate's meta-object
        };
        const QQmlComponent* component = nullptr;  // what it was learnt from; none yet
        std::vector<Role> roles;
        int course = -1;  // in roles: the one named courseRole_
        int markerKey = -1, index = -1, cluster = -1;
        bool warned = false;
    };
    struct Spread {
        std::vector<int> rows;
        double zoom;
        QPointF centerWorld;
    };

    void rebuild();
    // Rows appended at the end join the index one by one, with no rebuild: what is on screen
    // stays as it is (a fleet whose positions arrive in batches). Any other insertion rebuilds.
    void insertRows(int first, int last);
    void updateRow(int row);
    // What a delegate that declares `d` is made with for `row`: its roles, markerKey, index.
    QVariantMap rowProperties(const DelegateProperties& d, int row, const QVariant& key) const;
    // Writes the row's roles into its marker's properties where they changed.
    void updateProperties(Entry& e, int row);
    // The row's coordinate; none for a row the shown role hides.
    QGeoCoordinate rowCoordinate(const QModelIndex& idx, int coordRole, int shownRole) const;
    // The value of the marker's property named courseRole_; invalid where it declares none.
    QVariant shownCourse(const Entry& e) const;
    void showCourse(Entry& e, double course);
    // Makes an item of `component`: learns into `d` what the component's objects declare, if
    // it does not know yet, and hands the item what `offer` makes of that before the item
    // completes. nullptr when the component makes no item or the item cannot be completed.
    QQuickItem* create(QQmlComponent* component, DelegateProperties& d,
                       const std::function<QVariantMap(const DelegateProperties&)>& offer);
    void learn(DelegateProperties& d, const QQmlComponent* component, const QObject& object);
    void destroyItem(QQuickItem*& item);
    void clearItems();
    // Drops the items of delegate components that were replaced, and what was learnt of them.
    void forgetReplacedDelegates();
    void placeMarker(Entry& e, QPointF screen);
    void startGlide(Entry& e, QPointF fromWorld, const QVariant& fromCourse, qint64 now);
    // Where the marker is drawn now, in world pixels, and its course, advancing its glide.
    QPointF glidePosition(Entry& e, qint64 now);
    qint64 nowMs();
    void layoutPopups(const QHash<int, QRectF>& rowRects, const QHash<int, QRectF>& clusterRects);

    QPointer<QAbstractItemModel> model_;
    QList<QMetaObject::Connection> modelConnections_;
    QPointer<QQmlComponent> delegate_, clusterDelegate_, popupDelegate_;
    QPointer<MapPopupController> popups_;
    QMetaObject::Connection popupConnection_;
    QString coordinateRole_ = QStringLiteral("coordinate");
    QString keyRole_ = QStringLiteral("key");
    QString shownRole_;
    qreal markerWidth_ = 80, markerHeight_ = 80;

    DelegateProperties markerProperties_, clusterProperties_, popupProperties_;

    std::vector<Entry> entries_;
    std::vector<int> pointRow_;  // index point -> row
    ClusterIndex index_;
    ClusterIndex::Result result_;
    std::vector<ClusterSlot> clusters_;
    QHash<QString, Popup> popupItems_;
    std::optional<Spread> spread_;
    quint64 pass_ = 0;
    int creations_ = 0;
    bool glide_ = false;
    int maxGlideMs_ = 1000;
    QString courseRole_ = QStringLiteral("course");
    std::unique_ptr<SchedulerTimer> glideTimer_;
};
