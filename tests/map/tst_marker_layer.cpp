#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QtTest>
#include <memory>

#include "base/manual_scheduler.h"
#include "map/internal/fan_out_layout.h"
#include "map/map_cluster.h"
#include "map/map_popup_controller.h"
#include "map/map_view.h"
#include "map/marker_layer.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

constexpr int kCoordinateRole = Qt::UserRole + 1;
constexpr int kKeyRole = Qt::UserRole + 2;
constexpr int kCourseRole = Qt::UserRole + 3;
// Roles the fixture's model names only where a test sets them.
constexpr int kNameRole = Qt::UserRole + 4;
constexpr int kTextRole = Qt::UserRole + 5;
constexpr int kVisibleRole = Qt::UserRole + 6;
constexpr int kOpacityRole = Qt::UserRole + 7;
constexpr int kShownRole = Qt::UserRole + 8;

// A map of 800 x 600 at zoom 10 with a marker layer over a list model. Markers are 20 x 20,
// clusters 30 x 30 (with a chip while they hold the watched key), pop-ups 100 x 40; each
// delegate names what it shows in `tag`, from the required properties the layer sets.
struct Fixture {
    ManualScheduler scheduler;
    QQmlEngine engine;
    QQuickWindow window;
    QStandardItemModel model;
    MapPopupController popups;
    MapView* view;
    MarkerLayer* layer;

    explicit Fixture(bool clustering, double zoom = 10) {
        window.resize(800, 600);
        view = new MapView(window.contentItem());
        view->setScheduler(&scheduler);
        view->setSize({800, 600});
        view->moveTo(QGeoCoordinate(20, -100), zoom);
        layer = new MarkerLayer(view);
        layer->setSize({800, 600});
        QQmlEngine::setContextForObject(layer, engine.rootContext());
        model.setItemRoleNames(
            {{kCoordinateRole, "coordinate"}, {kKeyRole, "key"}, {kCourseRole, "course"}});
        layer->setProperty(
            "delegate", QVariant::fromValue(component("Item { width: 20; height: 20; "
                                                      "required property var markerKey;"
                                                      "required property var course;"
                                                      "property string tag: 'marker ' + markerKey;"
                                                      "property var shownCourse: course }")));
        // Cluster delegates watch the key named by the context property `watched`.
        engine.rootContext()->setContextProperty(QStringLiteral("watched"), QVariant());
        if (clustering)
            layer->setProperty("clusterDelegate",
                               QVariant::fromValue(component(
                                   "Item { width: 30; height: 30; property string tag: 'cluster';"
                                   "required property QtObject cluster;"
                                   "property QtObject data: cluster;"
                                   "property bool chip: cluster.containsWatched;"
                                   "property Binding watch: Binding {"
                                   "    target: cluster; property: 'watchedKey'; value: watched"
                                   "} }")));
        layer->setProperty("popupDelegate", QVariant::fromValue(component(
                                                "Item { width: 100; height: 40; "
                                                "required property var markerKey;"
                                                "property string tag: 'popup ' + markerKey }")));
        layer->setPopupController(&popups);
        layer->setModel(&model);
    }
    ~Fixture() {
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQmlComponent* component(const char* qml) {
        auto* c = new QQmlComponent(&engine, &engine);
        c->setData(QByteArray("import QtQuick\n") + qml, QUrl());
        if (c->isError()) qWarning() << c->errorString();
        return c;
    }

    // Adds a marker where the screen point is now; its key is its row.
    void add(QPointF screen) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(view->screenToCoordinate(screen)), kCoordinateRole);
        item->setData(model.rowCount(), kKeyRole);
        model.appendRow(item);
    }
    void moveRow(int row, QPointF screen) {
        model.item(row)->setData(QVariant::fromValue(view->screenToCoordinate(screen)),
                                 kCoordinateRole);
    }
    // A new position with a course: one change of the row, as a live update is.
    void moveRow(int row, QPointF screen, double course) {
        QStandardItem* item = model.item(row);
        {
            const QSignalBlocker quiet(&model);
            item->setData(course, kCourseRole);
            item->setData(QVariant::fromValue(view->screenToCoordinate(screen)), kCoordinateRole);
        }
        emit model.dataChanged(item->index(), item->index());
    }
    double shownCourse(int key) const { return marker(key)->property("shownCourse").toDouble(); }
    // The model with these roles besides coordinate, key and course.
    void nameRoles(const QHash<int, QByteArray>& more) {
        QHash<int, QByteArray> roles{
            {kCoordinateRole, "coordinate"}, {kKeyRole, "key"}, {kCourseRole, "course"}};
        roles.insert(more);
        model.setItemRoleNames(roles);
    }
    void panBy(QPointF delta) {
        view->setCenter(view->screenToCoordinate(QPointF(400, 300) + delta));
    }

    // The layer's live items by tag.
    QHash<QString, QQuickItem*> items() const {
        QHash<QString, QQuickItem*> out;
        int clusters = 0;
        for (QQuickItem* i : layer->childItems()) {
            if (!i->isVisible()) continue;
            QString tag = i->property("tag").toString();
            if (tag == QLatin1String("cluster")) tag += QString::number(clusters++);
            out.insert(tag, i);
        }
        return out;
    }
    QQuickItem* marker(int key) const {
        return items().value(QStringLiteral("marker %1").arg(key));
    }
    static QPointF centre(const QQuickItem* i) {
        return i->position() + QPointF(i->width() / 2, i->height() / 2);
    }
    MapCluster* onlyCluster() const {
        const auto all = items();
        QQuickItem* c = all.value(QStringLiteral("cluster0"));
        return c ? qobject_cast<MapCluster*>(c->property("data").value<QObject*>()) : nullptr;
    }
};

bool near(QPointF a, QPointF b, double tolerance = 0.01) {
    return QLineF(a, b).length() <= tolerance;
}

}  // namespace

class TestMarkerLayer : public QObject {
    Q_OBJECT

private slots:
    void onlyMarkersOnScreenGetADelegate() {
        Fixture f(false);
        // A row of ten on screen and ten far outside it.
        for (int i = 0; i < 10; ++i) f.add(QPointF(50 + 70 * i, 300));
        for (int i = 0; i < 10; ++i) f.add(QPointF(3000 + 70 * i, -2000));
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 10);
        QCOMPARE(f.layer->markerCreations(), 10);
        for (int key = 0; key < 10; ++key) {
            QQuickItem* m = f.marker(key);
            QVERIFY(m);
            QVERIFY(near(Fixture::centre(m), QPointF(50 + 70 * key, 300)));
        }
        QVERIFY(!f.marker(10));
    }

    void panningMovesDelegatesAndCreatesOnlyThoseThatEnter() {
        Fixture f(false);
        for (int i = 0; i < 10; ++i) f.add(QPointF(50 + 70 * i, 300));
        f.add(QPointF(-200, 300));  // enters when the map moves right
        f.layer->layoutNow();
        QHash<int, QQuickItem*> before;
        for (int key = 0; key < 10; ++key) before.insert(key, f.marker(key));
        for (int step = 1; step <= 5; ++step) {
            f.panBy(QPointF(-60, 0));  // the map moves right under the view
            f.layer->layoutNow();
        }
        QCOMPARE(f.layer->markerCreations(), 11);
        for (int key = 0; key < 10; ++key) {
            QQuickItem* m = f.marker(key);
            const QPointF expected(50 + 70 * key + 300, 300);
            if (expected.x() > 800 + 80) {
                QVERIFY(!m);  // left the view and its margin
                continue;
            }
            QCOMPARE(m, before.value(key));
            QVERIFY(near(Fixture::centre(m), expected));
        }
        QVERIFY(near(Fixture::centre(f.marker(10)), QPointF(100, 300)));
    }

    void aChangedRowMovesOnlyItsMarker() {
        Fixture f(false);
        for (int i = 0; i < 6; ++i) f.add(QPointF(100 + 100 * i, 200));
        f.layer->layoutNow();
        QHash<int, QQuickItem*> items;
        QHash<int, QPointF> places;
        for (int key = 0; key < 6; ++key) {
            items.insert(key, f.marker(key));
            places.insert(key, f.marker(key)->position());
        }
        f.moveRow(3, QPointF(420, 500));
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerCreations(), 6);
        for (int key = 0; key < 6; ++key) {
            QCOMPARE(f.marker(key), items.value(key));
            if (key == 3)
                QVERIFY(near(Fixture::centre(f.marker(key)), QPointF(420, 500)));
            else
                QCOMPARE(f.marker(key)->position(), places.value(key));
        }
    }

    // Rows appended at the end in one insertion (a batch of loaded positions) join the index:
    // no delegate on screen is made again, a new point next to a marker or a cluster merges with
    // it, and a new point on its own gets its marker.
    void appendedRowsJoinTheClustersWithoutRemakingTheDelegates() {
        Fixture f(true);
        for (int i = 0; i < 4; ++i) f.add(QPointF(100 + 150 * i, 300));  // keys 0 to 3, alone
        f.add(QPointF(700, 100));                                        // 4 and 5: a cluster
        f.add(QPointF(710, 105));
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 4);
        QCOMPARE(f.layer->clusterItemCount(), 1);
        QCOMPARE(f.layer->markerCreations(), 4);
        QHash<int, QQuickItem*> markers;
        for (int key = 0; key < 4; ++key) markers.insert(key, f.marker(key));
        QQuickItem* pair = f.items().value(QStringLiteral("cluster0"));
        QVERIFY(pair);

        const auto row = [&f](int key, QPointF screen) {
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(f.view->screenToCoordinate(screen)), kCoordinateRole);
            item->setData(key, kKeyRole);
            return item;
        };
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        f.model.invisibleRootItem()->appendRows({row(6, QPointF(705, 110)),       // joins 4 and 5
                                                 row(7, QPointF(105, 302)),       // joins 0
                                                 row(8, QPointF(400, 500)),       // alone
                                                 row(9, QPointF(3000, -2000))});  // off screen
        QCOMPARE(inserted.size(), 1);
        f.layer->layoutNow();

        for (int key = 1; key < 4; ++key) QCOMPARE(f.marker(key), markers.value(key));
        QVERIFY(f.marker(8));
        QVERIFY(near(Fixture::centre(f.marker(8)), QPointF(400, 500)));
        QVERIFY(!f.marker(0) && !f.marker(6) && !f.marker(7) && !f.marker(9));
        QCOMPARE(f.layer->markerCreations(), 5);
        QCOMPARE(f.layer->markerItemCount(), 4);
        QCOMPARE(f.layer->clusterItemCount(), 2);
        // The cluster delegate on screen before is still the layer's (slots are reused, so it
        // may show either cluster now); the clusters count the new points.
        QVERIFY(pair->parentItem() == f.layer && pair->isVisible());
        int clusters = 0;
        for (QQuickItem* item : f.items()) {
            auto* cluster = qobject_cast<MapCluster*>(item->property("data").value<QObject*>());
            if (!cluster) continue;
            ++clusters;
            if (cluster->contains(4)) {
                QCOMPARE(cluster->count(), 3);
                QVERIFY(cluster->contains(5) && cluster->contains(6));
            } else {
                QCOMPARE(cluster->count(), 2);
                QVERIFY(cluster->contains(0) && cluster->contains(7));
            }
        }
        QCOMPARE(clusters, 2);
    }

    // A row the shown role hides is out of the map: no marker, not in a cluster; it comes back
    // with its role, where its coordinate is by then.
    void theShownRoleHidesRowsWithoutRemovingThem() {
        Fixture f(true);
        f.nameRoles({{kShownRole, "shown"}});
        f.layer->setShownRole("shown");
        f.add(QPointF(400, 300));
        f.add(QPointF(410, 305));
        f.add(QPointF(100, 100));
        for (int row = 0; row < 3; ++row) f.model.item(row)->setData(true, kShownRole);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 1);

        // Hiding one of the pair splits the cluster: the other stands alone.
        f.model.item(1)->setData(false, kShownRole);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 0);
        QCOMPARE(f.layer->markerItemCount(), 2);
        QVERIFY(f.marker(0));
        QVERIFY(!f.marker(1));

        // A hidden row that moves stays hidden, and shows up where it went.
        f.moveRow(1, QPointF(600, 450));
        f.layer->layoutNow();
        QVERIFY(!f.marker(1));
        f.model.item(1)->setData(true, kShownRole);
        f.layer->layoutNow();
        QVERIFY(f.marker(1));
        QVERIFY(near(Fixture::centre(f.marker(1)), QPointF(600, 450)));

        // Hiding every row, then naming no shown role: all three back, apart now.
        for (int row = 0; row < 3; ++row) f.model.item(row)->setData(false, kShownRole);
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount() + f.layer->clusterItemCount(), 0);
        f.layer->setShownRole({});
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 3);
    }

    void aClusterKnowsWhichKeysItHolds() {
        Fixture f(true);
        f.add(QPointF(400, 300));
        f.add(QPointF(410, 305));
        f.add(QPointF(100, 100));
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 1);
        QCOMPARE(f.layer->markerItemCount(), 1);
        MapCluster* c = f.onlyCluster();
        QVERIFY(c);
        QCOMPARE(c->count(), 2);
        QVERIFY(c->contains(0));
        QVERIFY(c->contains(1));
        QVERIFY(!c->contains(2));
        QVERIFY(!c->contains(99));
        QVERIFY(near(Fixture::centre(f.items().value("cluster0")), QPointF(405, 302.5), 0.05));
    }

    // Cluster objects are reused by slot, so the chip must follow the slot's members: after each
    // move exactly the cluster that holds the watched marker shows it.
    void theChipFollowsTheClusterThatHoldsTheWatchedKey_data() {
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("chipAfter");
        QTest::newRow("the other group pans away") << "pan other away" << true;
        QTest::newRow("zoom out merges the groups") << "zoom out" << true;
        QTest::newRow("the watched group pans away") << "pan watched away" << false;
    }
    void theChipFollowsTheClusterThatHoldsTheWatchedKey() {
        QFETCH(QString, move);
        QFETCH(bool, chipAfter);
        Fixture f(true);
        for (QPointF p :
             {QPointF(200, 300), QPointF(210, 300), QPointF(600, 300), QPointF(610, 305)})
            f.add(p);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 2);
        // Watch a marker of the group in the second slot, so that the moves below hand the
        // group to the first slot's object.
        const bool rightIsSecond = Fixture::centre(f.items().value("cluster1")).x() > 400;
        const int watchedKey = rightIsSecond ? 3 : 1;
        // A pan of 300 px that takes the left or the right group off the screen.
        const QPointF panOther(rightIsSecond ? 300 : -300, 0);
        f.engine.rootContext()->setContextProperty(QStringLiteral("watched"), watchedKey);

        const auto check = [&](bool expectChip) {
            const QPointF watchedAt = f.view->coordinateToScreen(
                f.model.item(watchedKey)->data(kCoordinateRole).value<QGeoCoordinate>());
            QQuickItem* nearest = nullptr;
            for (QQuickItem* i : f.layer->childItems())
                if (i->isVisible() && i->property("tag") == QLatin1String("cluster") &&
                    (!nearest || QLineF(Fixture::centre(i), watchedAt).length() <
                                     QLineF(Fixture::centre(nearest), watchedAt).length()))
                    nearest = i;
            QVERIFY(!expectChip ||
                    (nearest && QLineF(Fixture::centre(nearest), watchedAt).length() <
                                    MarkerLayer::kClusterRadius));
            for (QQuickItem* i : f.layer->childItems())
                if (i->property("tag") == QLatin1String("cluster"))
                    QCOMPARE(i->property("chip").toBool(), expectChip && i == nearest);
        };
        check(true);

        if (move == "pan other away") f.panBy(panOther);
        if (move == "zoom out") f.view->setZoom(6);
        if (move == "pan watched away") f.panBy(-panOther);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 1);
        if (chipAfter) QVERIFY(f.items().value("cluster0")->property("chip").toBool());
        check(chipAfter);

        // Watching nothing takes the chip off.
        f.engine.rootContext()->setContextProperty(QStringLiteral("watched"), QVariant());
        check(false);
    }

    void activatingAClusterZoomsToFitItsMarkers_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("apart");  // pixels between the two markers at that zoom
        QTest::addColumn<double>("expectedZoom");
        // 80 px on each side of 800 x 600: the pair spans 640 px at the fitted zoom.
        QTest::newRow("fits") << 10.0 << 20.0 << 10.0 + std::log2(640.0 / 20.0);
        QTest::newRow("at most zoom 17") << 15.0 << 20.0 << 17.0;
    }
    void activatingAClusterZoomsToFitItsMarkers() {
        QFETCH(double, zoom);
        QFETCH(double, apart);
        QFETCH(double, expectedZoom);
        Fixture f(true, zoom);
        f.add(QPointF(400 - apart / 2, 300));
        f.add(QPointF(400 + apart / 2, 300));
        f.layer->layoutNow();
        MapCluster* c = f.onlyCluster();
        QVERIFY(c);
        const QGeoCoordinate a = f.model.item(0)->data(kCoordinateRole).value<QGeoCoordinate>();
        const QGeoCoordinate b = f.model.item(1)->data(kCoordinateRole).value<QGeoCoordinate>();
        QSignalSpy finished(f.view, &MapView::moveFinished);
        c->activate();
        QVERIFY(f.view->isAnimating());
        f.scheduler.advance(1s);
        QCOMPARE(finished.count(), 1);
        QVERIFY(std::abs(f.view->zoom() - expectedZoom) < 1e-6);
        // Centred on the pair.
        const QPointF sa = f.view->coordinateToScreen(a), sb = f.view->coordinateToScreen(b);
        QVERIFY(near((sa + sb) / 2, QPointF(400, 300), 0.5));
        if (expectedZoom < 17) QVERIFY(std::abs(sa.x() - 80) < 0.5);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 0);
        QCOMPARE(f.layer->markerItemCount(), 2);
    }

    void aClusterThatZoomingCannotSplitFansOut_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("3 on the circle") << 3;
        QTest::newRow("8 on the circle") << 8;
        QTest::newRow("12 on the spiral") << 12;
    }
    void aClusterThatZoomingCannotSplitFansOut() {
        QFETCH(int, count);
        Fixture f(true, 17);
        for (int i = 0; i < count; ++i) f.add(QPointF(400, 300));  // one spot
        f.add(QPointF(100, 100));
        f.layer->layoutNow();
        MapCluster* c = f.onlyCluster();
        QVERIFY(c);
        c->activate();
        QVERIFY(!f.view->isAnimating());
        QCOMPARE(f.view->zoom(), 17.0);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 0);
        QCOMPARE(f.layer->markerItemCount(), count + 1);
        const auto offsets = FanOutLayout::offsets(count);
        for (int key = 0; key < count; ++key)
            QVERIFY(near(Fixture::centre(f.marker(key)), QPointF(400, 300) + offsets[key], 0.05));
        // A zoom change gathers them again.
        f.view->setZoom(16);
        f.layer->layoutNow();
        QCOMPARE(f.layer->clusterItemCount(), 1);
    }

    void popUpsSitOnTopOfTheirMarkerAndFollowTheController() {
        Fixture f(true);
        f.add(QPointF(200, 300));
        f.add(QPointF(600, 300));
        f.add(QPointF(605, 305));  // in a cluster with 1
        f.layer->layoutNow();
        QVERIFY(f.items().value("popup 0") == nullptr);

        f.popups.showPopupsOnlyFor({0, 2});
        f.layer->layoutNow();
        const auto items = f.items();
        QQuickItem* popup = items.value("popup 0");
        QQuickItem* marker = f.marker(0);
        QVERIFY(popup && marker);
        QCOMPARE(popup->position().y() + popup->height(), marker->position().y());
        QCOMPARE(Fixture::centre(popup).x(), Fixture::centre(marker).x());
        // A marker inside a cluster: on top of the cluster's box.
        QQuickItem* clustered = items.value("popup 2");
        QQuickItem* cluster = items.value("cluster0");
        QVERIFY(clustered && cluster);
        QCOMPARE(clustered->position().y() + clustered->height(), cluster->position().y());
        QCOMPARE(Fixture::centre(clustered).x(), Fixture::centre(cluster).x());

        // Panning carries them along.
        f.panBy(QPointF(0, -50));
        f.layer->layoutNow();
        QCOMPARE(f.items().value("popup 0"), popup);
        QCOMPARE(popup->position().y() + popup->height(), marker->position().y());

        f.popups.showPopupsOnlyFor({2});
        f.layer->layoutNow();
        QVERIFY(!f.items().contains("popup 0"));
        QVERIFY(f.items().contains("popup 2"));
        f.popups.hideAllPopups();
        f.layer->layoutNow();
        QVERIFY(!f.items().contains("popup 2"));
    }

    // A marker near an edge of the map keeps its pop-up whole: below the marker at the top,
    // moved in at the sides; a marker off the map keeps its pop-up beside it.
    void popUpsStayInsideTheMapNearItsEdges() {
        Fixture f(false);
        f.add(QPointF(12, 15));    // top-left corner
        f.add(QPointF(790, 300));  // right edge
        f.add(QPointF(400, 300));  // in the middle
        f.add(QPointF(-60, 300));  // off the map
        f.popups.showPopupsOnlyFor({0, 1, 2, 3});
        f.layer->layoutNow();
        const auto items = f.items();
        QQuickItem* corner = items.value("popup 0");
        QQuickItem* right = items.value("popup 1");
        QQuickItem* middle = items.value("popup 2");
        QVERIFY(corner && right && middle);
        QCOMPARE(corner->position(), QPointF(0, f.marker(0)->y() + f.marker(0)->height()));
        QCOMPARE(right->x() + right->width(), 800.0);
        QCOMPARE(right->y() + right->height(), f.marker(1)->y());
        QCOMPARE(Fixture::centre(middle).x(), Fixture::centre(f.marker(2)).x());
        QCOMPARE(middle->y() + middle->height(), f.marker(2)->y());
        if (QQuickItem* away = items.value("popup 3")) QCOMPARE(Fixture::centre(away).x(), -60.0);
    }

    // Live markers glide: from where they are drawn to the new place over the time since the
    // row's previous position (at most a second), turning the shorter way round.
    void aMarkerGlidesOverTheTimeSinceItsPreviousPosition() {
        Fixture f(false);
        f.layer->setProperty("glide", true);
        f.add(QPointF(100, 300));  // at t
        f.model.item(0)->setData(350.0, kCourseRole);
        f.layer->layoutNow();
        QQuickItem* marker = f.marker(0);
        QVERIFY(marker);

        f.scheduler.advance(500ms);  // t + 0.5 s: a 500 ms glide, turning 350 -> 10 by +20
        f.moveRow(0, QPointF(300, 300), 10.0);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(marker), QPointF(100, 300), 0.5));
        QCOMPARE(f.layer->glidingCount(), 1);
        f.scheduler.advance(250ms);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(marker), QPointF(200, 300), 0.5));
        QCOMPARE(f.shownCourse(0), 0.0);  // half of +20 from 350
        f.scheduler.advance(250ms);       // t + 1 s: there
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(marker), QPointF(300, 300), 0.5));
        QCOMPARE(f.shownCourse(0), 10.0);
        QCOMPARE(f.layer->glidingCount(), 0);
        QCOMPARE(f.marker(0), marker);  // the same delegate, moved

        f.scheduler.advance(4s);  // t + 5 s: four seconds since, so the glide takes one
        f.moveRow(0, QPointF(500, 300), 10.0);
        f.scheduler.advance(500ms);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(marker), QPointF(400, 300), 0.5));
        f.scheduler.advance(500ms);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(marker), QPointF(500, 300), 0.5));
    }

    void aNewPositionMidGlideStartsFromWhereTheMarkerIsDrawn() {
        Fixture f(false);
        f.layer->setProperty("glide", true);
        f.add(QPointF(100, 300));
        f.layer->layoutNow();
        f.scheduler.advance(1s);
        f.moveRow(0, QPointF(300, 300), 90.0);
        f.scheduler.advance(500ms);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(f.marker(0)), QPointF(200, 300), 0.5));
        f.moveRow(0, QPointF(200, 500), 180.0);  // 500 ms since the last one
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(f.marker(0)), QPointF(200, 300), 0.5));
        f.scheduler.advance(250ms);
        f.layer->layoutNow();
        QVERIFY(near(Fixture::centre(f.marker(0)), QPointF(200, 400), 0.5));
    }

    void markersInAClusterOrOffScreenMoveAtOnce() {
        Fixture f(true);
        f.layer->setProperty("glide", true);
        f.add(QPointF(300, 300));
        f.add(QPointF(305, 305));   // clustered with 0
        f.add(QPointF(-300, 300));  // off screen
        f.layer->layoutNow();
        QVERIFY(!f.marker(0) && !f.marker(2));
        f.scheduler.advance(1s);
        f.moveRow(0, QPointF(600, 300), 0.0);
        f.moveRow(2, QPointF(100, 100), 0.0);
        f.layer->layoutNow();
        QCOMPARE(f.layer->glidingCount(), 0);
        QVERIFY(f.marker(0) && f.marker(2));
        QVERIFY(near(Fixture::centre(f.marker(0)), QPointF(600, 300), 0.5));
        QVERIFY(near(Fixture::centre(f.marker(2)), QPointF(100, 100), 0.5));
    }

    void withoutGlideAMarkerJumps() {
        Fixture f(false);
        f.add(QPointF(100, 300));
        f.layer->layoutNow();
        f.scheduler.advance(500ms);
        f.moveRow(0, QPointF(300, 300), 0.0);
        f.layer->layoutNow();
        QCOMPARE(f.layer->glidingCount(), 0);
        QVERIFY(near(Fixture::centre(f.marker(0)), QPointF(300, 300), 0.5));
    }

    void thePopUpStaysOnTheGlidingMarker() {
        Fixture f(false);
        f.layer->setProperty("glide", true);
        f.add(QPointF(100, 300));
        f.popups.showPopupsOnlyFor({0});
        f.layer->layoutNow();
        f.scheduler.advance(1s);
        f.moveRow(0, QPointF(500, 300), 0.0);
        f.scheduler.advance(300ms);
        f.layer->layoutNow();
        QQuickItem* popup = f.items().value("popup 0");
        QVERIFY(popup);
        QVERIFY(!near(Fixture::centre(f.marker(0)), QPointF(500, 300), 1));
        QCOMPARE(Fixture::centre(popup).x(), Fixture::centre(f.marker(0)).x());
    }

    // A delegate gets its row in the properties it declares: a role in the property named like
    // it (its own or its base type's), the key in `markerKey`, the row in `index`; a changed row
    // updates them on the same delegate.
    void aDelegateGetsItsRowInItsProperties_data() {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");  // once the row's name and text changed
        QTest::newRow("typed roles, key and row")
            << QByteArray(
                   "Item { required property string name; required property double "
                   "markerKey; required property int index;"
                   "property string shown: name + ' ' + markerKey + ' ' + index }")
            << "Camión 3 0"
            << "Grúa 3 0";
        QTest::newRow("a property of the base type")
            << QByteArray("Text { required text; property string shown: text }") << "uno"
            << "dos";
        QTest::newRow("nothing declared")
            << QByteArray("Item { property string shown: 'nada' }") << "nada"
            << "nada";
    }
    void aDelegateGetsItsRowInItsProperties() {
        QFETCH(QByteArray, qml);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Fixture f(false);
        f.nameRoles({{kNameRole, "name"}, {kTextRole, "text"}});
        f.layer->setProperty("delegate", QVariant::fromValue(f.component(qml.constData())));
        auto* row = new QStandardItem;
        row->setData(QVariant::fromValue(f.view->screenToCoordinate({400, 300})), kCoordinateRole);
        row->setData(qint64(3), kKeyRole);
        row->setData(QStringLiteral("Camión"), kNameRole);
        row->setData(QStringLiteral("uno"), kTextRole);
        f.model.appendRow(row);
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 1);
        QQuickItem* item = f.layer->childItems().value(0);
        QVERIFY(item);
        QCOMPARE(item->property("shown").toString(), before);

        f.model.item(0)->setData(QStringLiteral("Grúa"), kNameRole);
        f.model.item(0)->setData(QStringLiteral("dos"), kTextRole);
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerCreations(), 1);
        QCOMPARE(f.layer->childItems().value(0), item);
        QCOMPARE(item->property("shown").toString(), after);
    }

    // A role named like one of Item's own properties is never written into the delegate.
    void aRoleNeverSetsItemsOwnProperties() {
        Fixture f(false);
        f.nameRoles({{kVisibleRole, "visible"}, {kOpacityRole, "opacity"}});
        f.add(QPointF(400, 300));
        f.model.item(0)->setData(false, kVisibleRole);
        f.model.item(0)->setData(0.25, kOpacityRole);
        f.layer->layoutNow();
        QQuickItem* m = f.marker(0);
        QVERIFY(m);
        QCOMPARE(m->opacity(), 1.0);
        f.model.item(0)->setData(0.5, kOpacityRole);
        f.layer->layoutNow();
        QCOMPARE(f.marker(0), m);
        QCOMPARE(m->opacity(), 1.0);
    }

    // A delegate that requires what the layer does not hand over is not made; the layer says
    // why once, however many markers wait for it and however often it lays out.
    void aDelegateMissingARequiredPropertyIsNotMade() {
        Fixture f(false);
        f.layer->setProperty(
            "delegate", QVariant::fromValue(f.component("Item { required property var markerKey;"
                                                        "required property string driver }")));
        f.add(QPointF(300, 300));
        f.add(QPointF(500, 300));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("driver"));
        QTest::failOnWarning(QRegularExpression(".*"));  // what the line above does not take
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 0);
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 0);
    }

    // A delegate is made in the context its component was declared in, so that a component of
    // a file under `ComponentBehavior: Bound` reads that file's ids.
    void aBoundComponentReadsItsFilesIds() {
        Fixture f(false);
        QQmlComponent file(&f.engine);
        file.setData(
            "pragma ComponentBehavior: Bound\n"
            "import QtQuick\n"
            "Item {\n"
            "    id: page\n"
            "    property string prefix: 'vehículo '\n"
            "    property Component marker: Item {\n"
            "        required property var markerKey\n"
            "        property string tag: page.prefix + markerKey\n"
            "    }\n"
            "}\n",
            QUrl(QStringLiteral("file:///bound.qml")));
        std::unique_ptr<QObject> page(file.create(f.engine.rootContext()));
        QVERIFY2(page, qPrintable(file.errorString()));
        f.layer->setProperty("delegate", page->property("marker"));
        f.add(QPointF(400, 300));
        f.layer->layoutNow();
        QCOMPARE(f.layer->markerItemCount(), 1);
        QCOMPARE(f.layer->childItems().value(0)->property("tag").toString(),
                 QStringLiteral("vehículo 0"));
        // The page goes before the fixture: its delegates go first.
        f.layer->setProperty("delegate", QVariant::fromValue<QQmlComponent*>(nullptr));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f.layer->markerItemCount(), 0);
    }

    // Another delegate component replaces the markers and pop-ups of the one before it.
    void aNewDelegateReplacesTheOldOnesMarkers() {
        Fixture f(false);
        f.add(QPointF(300, 300));
        f.add(QPointF(500, 300));
        f.popups.showPopupsOnlyFor({0});
        f.layer->layoutNow();
        QVERIFY(f.marker(0) && f.marker(1) && f.items().value("popup 0"));
        f.layer->setProperty("delegate", QVariant::fromValue(f.component(
                                             "Item { width: 20; height: 20; "
                                             "required property var markerKey;"
                                             "property string tag: 'new ' + markerKey }")));
        f.layer->setProperty(
            "popupDelegate",
            QVariant::fromValue(f.component("Item { width: 100; height: 40; "
                                            "required property var markerKey;"
                                            "property string tag: 'new popup ' + markerKey }")));
        f.layer->layoutNow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto items = f.items();
        QCOMPARE(f.layer->markerItemCount(), 2);
        QVERIFY(items.contains("new 0") && items.contains("new 1") &&
                items.contains("new popup 0"));
        QVERIFY(!f.marker(0) && !f.marker(1) && !items.contains("popup 0"));
        QCOMPARE(f.layer->markerCreations(), 4);
    }

    void turnsTakeTheShorterWay_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("turn");
        QTest::newRow("350 to 10") << 350.0 << 10.0 << 20.0;
        QTest::newRow("10 to 350") << 10.0 << 350.0 << -20.0;
        QTest::newRow("half round") << 0.0 << 180.0 << 180.0;
        QTest::newRow("none") << 90.0 << 90.0 << 0.0;
        QTest::newRow("past a full turn") << 720.0 << 45.0 << 45.0;
    }
    void turnsTakeTheShorterWay() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, turn);
        QCOMPARE(MarkerLayer::courseTurn(from, to), turn);
    }
};

VELMO_TEST_MAIN(TestMarkerLayer)
#include "tst_marker_layer.moc"
