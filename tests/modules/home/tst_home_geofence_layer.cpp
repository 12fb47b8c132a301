// The home map's geofences against fleetsim: signed in on the real home page, drawn by the
// software renderer, the settings switch shows the account's geofences on the map (polygons
// and circles as filled areas, corridors as lines) and hides them again, and the shapes follow
// the camera.
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "data/utils/geofence_area.h"
#include "fleetsim_process.h"
#include "map/map_polygon.h"
#include "map/map_polyline.h"
#include "map/map_view.h"
#include "map/tile_layer.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

template <class T>
QList<T*> itemsOf(QQuickItem* root) {
    QList<T*> out;
    for (QQuickItem* child : root->childItems()) {
        if (auto* t = qobject_cast<T*>(child)) out << t;
        out << itemsOf<T>(child);
    }
    return out;
}

int difference(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

}  // namespace

class TestHomeGeofenceLayer : public QObject {
    Q_OBJECT
public:
    static void initMain() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;

    QQuickItem* root() { return h_->window->contentItem(); }
    MapView* map() { return qobject_cast<MapView*>(findItem(root(), "homeMap")); }
    QList<MapPolygon*> polygons() {
        return map() ? itemsOf<MapPolygon>(map()) : QList<MapPolygon*>{};
    }
    QList<MapPolyline*> lines() {
        return map() ? itemsOf<MapPolyline>(map()) : QList<MapPolyline*>{};
    }

    // A frame with every tile of the view in and faded in.
    QImage settledFrame() {
        h_->frame();
        QCoreApplication::processEvents();
        const auto tiles = itemsOf<TileLayer>(map());
        // The harness's tile server refuses every tile at once (no test reaches the network);
        // a tile still pending after the wait is reported, and the frames compared are all
        // taken the same way.
        const bool loaded = QTest::qWaitFor(
            [&] {
                for (TileLayer* t : tiles)
                    if (t->pendingTileCount() > 0) return false;
                return true;
            },
            10000);
        if (!loaded) qInfo("some tiles are still loading");
        h_->advance(500ms);
        return h_->window->grabWindow();
    }

private slots:
    void initTestCase() {
        // Few devices and no live movement: what is drawn stays put between the frames compared.
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "3", "--rate", "0"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-geofences-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->signIn(server_->account().email, server_->account().password);
        QTRY_VERIFY_WITH_TIMEOUT(map() != nullptr, 15000);
        // The first camera moves 2 ms after the map is ready and has positions: they load
        // behind the home screen, and the camera must not move while the cases draw.
        QTRY_VERIFY_WITH_TIMEOUT(!h_->container.find<DevicesController>()->positionsLoading(),
                                 15000);
        QTRY_VERIFY(map()->isReady());
        h_->advance(5ms);
        auto geofences = h_->container.find<GeofencesControllers>();
        QTRY_VERIFY_WITH_TIMEOUT(geofences->count() > 0, 10000);
    }

    void cleanupTestCase() { h_.reset(); }

    void theSwitchShowsAndHidesTheGeofences() {
        auto ui = h_->container.find<HomeUiController>();
        const auto& geofences = h_->container.find<GeofencesControllers>()->geofences();
        QVERIFY(!ui->showGeofences());
        QCOMPARE(polygons().size(), 0);

        // The camera on the first geofence; a point inside it between its centroid (where the
        // label is) and its first vertex.
        QList<QGeoCoordinate> path;
        for (const LatLng& p : parsePolygon(geofences.front().area))
            path << QGeoCoordinate(p.latitude, p.longitude);
        QVERIFY(path.size() >= 3);
        map()->fitCoordinates(path, 200);
        const QImage off = settledFrame();

        ui->setShowGeofences(true);
        const QImage on = settledFrame();
        // Every polygon and circle is a filled area, every corridor a line.
        const QList<MapPolygon*> shown = polygons();
        const auto areas = std::count_if(geofences.begin(), geofences.end(), [](const auto& g) {
            return parsePolygon(g.area).size() >= 3 || parseCircle(g.area);
        });
        QVERIFY(std::any_of(geofences.begin(), geofences.end(),
                            [](const auto& g) { return parseCircle(g.area).has_value(); }));
        QCOMPARE(shown.size(), qsizetype(areas));
        QList<QList<QGeoCoordinate>> corridors;
        for (const GeofenceModel& g : geofences) {
            QList<QGeoCoordinate> line;
            for (const LatLng& p : parseLine(g.area))
                line << QGeoCoordinate(p.latitude, p.longitude);
            if (!line.isEmpty()) corridors << line;
        }
        QVERIFY(!corridors.isEmpty());
        QCOMPARE(areas + corridors.size(), qsizetype(geofences.size()));
        const QList<MapPolyline*> drawnLines = lines();
        for (const auto& line : corridors)
            QVERIFY(std::any_of(drawnLines.begin(), drawnLines.end(),
                                [&](MapPolyline* l) { return l->path() == line; }));
        MapPolygon* first = nullptr;
        for (MapPolygon* p : shown)
            if (p->property("label").toString() == geofences.front().name) first = p;
        QVERIFY(first);
        // The outline in the map's coordinates; the pixels are read in the window's (the map
        // stands beside the console's fleet pane).
        const QPolygonF outline = first->screenPath();
        const QPointF centre = MapPolygon::centroid(outline);
        const QPointF insideOnMap = centre + (outline.first() - centre) * 0.6;
        const QPointF outsideOnMap = centre + (outline.first() - centre) * 1.8;
        QVERIFY(outline.containsPoint(insideOnMap, Qt::OddEvenFill));
        QVERIFY(!outline.containsPoint(outsideOnMap, Qt::OddEvenFill));
        const QPoint inside = map()->mapToScene(insideOnMap).toPoint();
        const QPoint outside = map()->mapToScene(outsideOnMap).toPoint();
        QVERIFY(map()->mapRectToScene(map()->boundingRect()).contains(outside));
        // The fill tints the map inside, and leaves it alone outside.
        QVERIFY2(difference(on.pixelColor(inside), off.pixelColor(inside)) > 30,
                 qPrintable(on.pixelColor(inside).name() + " " + off.pixelColor(inside).name()));
        QVERIFY(difference(on.pixelColor(outside), off.pixelColor(outside)) < 10);

        // A pan: the tint moves with the geofence.
        map()->moveTo(
            map()->screenToCoordinate(QPointF(map()->width() / 2 + 80, map()->height() / 2)),
            map()->zoom());
        const QImage panned = settledFrame();
        const QPoint movedInside = inside - QPoint(80, 0);
        ui->setShowGeofences(false);
        const QImage pannedOff = settledFrame();
        QVERIFY(difference(panned.pixelColor(movedInside), pannedOff.pixelColor(movedInside)) > 30);

        // Off again: no polygon, no corridor, the map as it was.
        QCOMPARE(polygons().size(), 0);
        for (MapPolyline* l : lines())
            for (const auto& line : corridors) QVERIFY(l->path() != line);
        map()->fitCoordinates(path, 200);
        const QImage offAgain = settledFrame();
        QVERIFY(difference(offAgain.pixelColor(inside), off.pixelColor(inside)) < 10);
    }
};

VELMO_TEST_MAIN(TestHomeGeofenceLayer)
#include "tst_home_geofence_layer.moc"
