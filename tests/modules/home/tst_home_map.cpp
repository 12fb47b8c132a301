// The home map's controller against a real device store and a real map view, in virtual time:
// the first camera, the move to a selected device, event pop-ups, the user's location, the
// markers kept by the store and a tap on the map.
#include <qcoro/qcorotask.h>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "core/config/app_config.h"
#include "home_fixture.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/event_card_source.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

QStringList& consoleLines() {
    static QStringList lines;
    return lines;
}

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    consoleLines() << message;
}

// The smallest distance, in pixels, from any of the points to the view's edges.
double smallestMargin(MapView* view, const QList<QGeoCoordinate>& points) {
    double margin = 1e9;
    for (const auto& c : points) {
        const QPointF p = view->coordinateToScreen(c);
        margin = std::min({margin, p.x(), p.y(), view->width() - p.x(), view->height() - p.y()});
    }
    return margin;
}

}  // namespace

class TestHomeMap : public QObject {
    Q_OBJECT
private slots:
    void init() {
        consoleLines().clear();
        qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(nullptr); }

    void firstCameraWithoutPositionsStaysAtTheDefault() {
        HomeFixture f;
        f.addDevices({1, 2});
        HomeMapController* home = f.startMap();
        home->initAnimatedMapController();
        f.advance(10ms);
        QCOMPARE(f.view->zoom(), 5.0);
        QCOMPARE(f.view->center(), QGeoCoordinate(24.262996, -101.483663));
        QVERIFY(!consoleLines().contains(QStringLiteral("Map Ready")));
        QCOMPARE(home->markerModel().rowCount(), 0);
    }

    void firstCameraJumpsToTheOnlyDeviceAfterTwoMilliseconds() {
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        home->initAnimatedMapController();
        QVERIFY(consoleLines().contains(QStringLiteral("Map Ready")));
        f.advance(1ms);
        QCOMPARE(f.view->zoom(), 5.0);
        f.advance(1ms);
        QCOMPARE(f.view->zoom(), 15.0);
        QVERIFY(f.view->center().distanceTo(QGeoCoordinate(19.43, -99.13)) < 1.0);
    }

    void firstCameraFitsEveryDeviceClearOfTheCornerButtons() {
        HomeFixture f;
        f.addDevices({1, 2, 3});
        f.addPosition(1, 19.0, -99.0);
        f.addPosition(2, 19.2, -98.5);
        f.addPosition(3, 18.7, -99.4);
        HomeMapController* home = f.startMap();
        home->initAnimatedMapController();
        f.advance(2ms);
        const QList<QGeoCoordinate> points{{19.0, -99.0}, {19.2, -98.5}, {18.7, -99.4}};
        // Tight on the limiting side, never closer than the inset, zoom not rounded: a marker
        // there is clear of the buttons floating over the map's corners.
        QCOMPARE(qRound(smallestMargin(f.view, points)), 96);
        QVERIFY(f.view->zoom() != std::round(f.view->zoom()));
    }

    void centerToDeviceNeverZoomsOut_data() {
        QTest::addColumn<double>("startZoom");
        QTest::addColumn<double>("endZoom");
        QTest::newRow("zoom 12 goes to 18") << 12.0 << 18.0;
        QTest::newRow("zoom 19 stays") << 19.0 << 19.0;
        QTest::newRow("zoom 18 stays") << 18.0 << 18.0;
    }
    void centerToDeviceNeverZoomsOut() {
        QFETCH(double, startZoom);
        QFETCH(double, endZoom);
        HomeFixture f;
        f.addDevices({1});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        f.view->moveTo(QGeoCoordinate(20.0, -100.0), startZoom);

        // The task itself tells when the move has ended: nothing outside its frame is written
        // when it resumes, also when it resumes after this test's locals are gone.
        auto task = home->centerToDevice(*f.devices->getPosition(1), 18);
        f.advance(500ms);
        QCoreApplication::processEvents();
        QVERIFY(!task.isReady());
        QVERIFY(f.view->center().distanceTo(QGeoCoordinate(19.43, -99.13)) > 1.0);
        f.advance(520ms);
        QTRY_VERIFY(task.isReady());
        QCOMPARE(f.view->zoom(), endZoom);
        QVERIFY(f.view->center().distanceTo(QGeoCoordinate(19.43, -99.13)) < 1.0);
    }

    void selectingADeviceWaitsForTheCamera() {
        HomeFixture f;
        f.addDevices({1});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        home->onMarkerTap(1);
        QVERIFY(!f.devices->hasSelection());
        f.advance(1100ms);
        QTRY_VERIFY(f.devices->hasSelection());
        QCOMPARE(f.devices->selectedDeviceId(), 1);
    }

    // The flight's outcome decides the selection: whatever interrupts a flight (another
    // device's flight, a tap on the map) leaves its device unselected.
    void anInterruptedFlightSelectsNothing_data() {
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<qint64>("selected");  // 0: nothing
        QTest::newRow("B tapped during A's flight") << "marker 2" << qint64(2);
        QTest::newRow("map tapped during A's flight") << "map" << qint64(0);
    }
    void anInterruptedFlightSelectsNothing() {
        QFETCH(QString, interruption);
        QFETCH(qint64, selected);
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.43, -99.13);
        f.addPosition(2, 20.67, -103.35);
        HomeMapController* home = f.startMap();
        QList<qint64> seen;  // every selection on the way
        connect(f.devices.get(), &DevicesController::selectedDeviceChanged, this,
                [&] { seen << f.devices->selectedDeviceId(); });
        home->onMarkerTap(1);
        f.advance(400ms);
        if (interruption == "map")
            home->onMapTap();
        else
            home->onMarkerTap(2);
        // Long past both flights' ends.
        for (int i = 0; i < 30; ++i) {
            f.advance(100ms);
            QCoreApplication::processEvents();
        }
        QCOMPARE(f.devices->selectedDeviceId(), selected);
        QCOMPARE(f.devices->hasSelection(), selected != 0);
        QVERIFY(!seen.contains(1));
    }

    void popupShowsTheNewestEventAndClosesWhenTheFirstTimerFires() {
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.43, -99.13);
        f.addPosition(2, 19.5, -99.2);
        HomeMapController* home = f.startMap();
        MapPopupController* popups = home->popupController();

        f.addEvent(1, 501, QStringLiteral("deviceOverspeed"), QStringLiteral("overspeed"));
        QCOMPARE(popups->openKeys(), QVariantList{QVariant::fromValue<qint64>(1)});
        f.advance(4s);
        f.addEvent(1, 502, QStringLiteral("alarm"), QStringLiteral("sos"));
        QCOMPARE(popups->openKeys(), QVariantList{QVariant::fromValue<qint64>(1)});
        const EventCard card = EventCardSource::cardFor(*f.devices, 1);
        QCOMPARE(card.title, QStringLiteral("🚗 Unidad 1"));
        QCOMPARE(card.type, QStringLiteral("Evento: alarm"));
        QCOMPARE(card.description, QStringLiteral("Descripción: sos"));
        QVERIFY(card.time.startsWith(QStringLiteral("Hora: ")));

        f.advance(5999ms);
        QCOMPARE(popups->openKeys().size(), 1);
        f.advance(1ms);  // 10 s after the first event, 6 s after the second
        QVERIFY(popups->openKeys().isEmpty());
    }

    void popupOfAnotherDeviceReplacesTheOpenOne() {
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.43, -99.13);
        f.addPosition(2, 19.5, -99.2);
        HomeMapController* home = f.startMap();
        f.addEvent(1, 501, QStringLiteral("ignitionOn"));
        f.addEvent(2, 502, QStringLiteral("ignitionOff"));
        QCOMPARE(home->popupController()->openKeys(), QVariantList{QVariant::fromValue<qint64>(2)});
    }

    void eventOfADeviceWithoutPositionShowsNothing() {
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        f.addEvent(2, 501, QStringLiteral("alarm"));
        f.addEvent(77, 502, QStringLiteral("alarm"));  // not in the store at all
        QVERIFY(home->popupController()->openKeys().isEmpty());
    }

    // An open pop-up's card follows the store by itself: a newer event of its device or a new
    // name reaches it, and a change that leaves its lines as they were tells nothing.
    void popupCardFollowsTheStore() {
        HomeFixture f;
        f.addDevices({1, 2});
        EventCardSource source;
        QSignalSpy changed(&source, &EventCardSource::cardChanged);
        source.setDeviceId(1);
        source.setDevicesController(f.devices.get());
        QCOMPARE(source.card(), (EventCard{QStringLiteral("🚗 Unidad 1"), QStringLiteral("Evento: "),
                                           QStringLiteral("Descripción: Sin descripción"),
                                           QStringLiteral("Hora: Sin hora")}));
        changed.clear();

        f.addEvent(1, 501, QStringLiteral("geofenceEnter"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(source.card().type, QStringLiteral("Evento: geofenceEnter"));
        QCOMPARE(source.card().description, QStringLiteral("Descripción: Sin descripción"));
        QVERIFY(source.card().time.startsWith(QStringLiteral("Hora: ")));
        QVERIFY(source.card().time != QStringLiteral("Hora: Sin hora"));

        f.addEvent(1, 502, QStringLiteral("alarm"), QStringLiteral("sos"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(source.card().description, QStringLiteral("Descripción: sos"));

        f.addEvent(2, 503, QStringLiteral("alarm"), QStringLiteral("lowBattery"));
        QCOMPARE(changed.count(), 2);

        f.devices->updateDevices(
            {DeviceModel::fromJson(deviceJson(1, QStringLiteral("Camión 7")))});
        QCOMPARE(changed.count(), 3);
        QCOMPARE(source.card().title, QStringLiteral("🚗 Camión 7"));
        QCOMPARE(source.card().type, QStringLiteral("Evento: alarm"));

        // Another device: its own card at once.
        source.setDeviceId(2);
        QCOMPARE(changed.count(), 4);
        QCOMPARE(source.card().title, QStringLiteral("🚗 Unidad 2"));
        QCOMPARE(source.card().description, QStringLiteral("Descripción: lowBattery"));
    }

    void markersGlideUnlessTheConfigurationSaysOff_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("glide");
        QTest::newRow("not set") << QString() << true;
        QTest::newRow("off") << QStringLiteral("off") << false;
        QTest::newRow("Off with blanks") << QStringLiteral(" Off ") << false;
        QTest::newRow("on") << QStringLiteral("on") << true;
        QTest::newRow("anything else") << QStringLiteral("0") << true;
    }
    void markersGlideUnlessTheConfigurationSaysOff() {
        QFETCH(QString, setting);
        QFETCH(bool, glide);
        HomeFixture f;
        QHash<QString, QString> values;
        if (!setting.isNull()) values.insert(QStringLiteral("MARKER_GLIDE"), setting);
        f.container.remove<AppConfig>(true);
        f.container.putInstance<AppConfig>([values] { return std::make_shared<AppConfig>(values); },
                                           true);
        QCOMPARE(f.container.find<HomeMapController>()->markerGlide(), glide);
    }

    void noTimerRunsAfterTheControllerCloses() {
        HomeFixture f;
        f.addDevices({1});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        home->initAnimatedMapController();
        f.addEvent(1, 501, QStringLiteral("alarm"));
        QPointer<MapPopupController> popups = home->popupController();
        f.container.remove<HomeMapLink>(true);
        f.container.remove<HomeMapController>(true);
        // A live update after the close goes nowhere and the pending timers are gone.
        f.addPosition(1, 19.0, -99.0);
        f.addEvent(1, 502, QStringLiteral("alarm"));
        f.advance(20s);
        QCOMPARE(f.view->zoom(), 5.0);
    }

    void userLocation_data() {
        using P = LocationService::Permission;
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<P>("permission");
        QTest::addColumn<P>("answer");
        QTest::addColumn<bool>("fix");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<bool>("tracking");
        const QStringList none;
        QTest::newRow("granted") << true << P::granted << P::granted << true << none << true;
        QTest::newRow("service off") << false << P::granted << P::granted << true
                                     << QStringList{"GPS desactivado: Activa el GPS"} << false;
        QTest::newRow("asked and refused")
            << true << P::denied << P::denied << true
            << QStringList{"Permiso denegado: Ubicación no disponible"} << false;
        QTest::newRow("asked and allowed")
            << true << P::denied << P::granted << true << none << true;
        QTest::newRow("refused for good")
            << true << P::deniedForever << P::granted << true
            << QStringList{"Permiso denegado: Ubicación no disponible"} << false;
        QTest::newRow("no fix") << true << P::granted << P::granted << false << none << false;
    }
    void userLocation() {
        QFETCH(bool, enabled);
        QFETCH(LocationService::Permission, permission);
        QFETCH(LocationService::Permission, answer);
        QFETCH(bool, fix);
        QFETCH(QStringList, toasts);
        QFETCH(bool, tracking);
        HomeFixture f;
        f.location->enabled = enabled;
        f.location->permission = permission;
        f.location->answer = answer;
        if (!fix) f.location->fix.reset();
        HomeMapController* home = f.startMap();
        QCoreApplication::processEvents();
        QCOMPARE(f.toasts, toasts);
        QCOMPARE(f.location->liveStreams, tracking ? 1 : 0);
        QCOMPARE(f.location->requests, permission == LocationService::Permission::denied ? 1 : 0);
        QVERIFY(!home->hasUserLocation());
        if (tracking) {
            QSignalSpy changed(home, &HomeMapController::userLocationChanged);
            f.location->stream(LatLng{19.1, -99.3});
            QCOMPARE(changed.size(), 1);
            QCOMPARE(home->userLocation(), (LatLng{19.1, -99.3}));
            f.container.remove<HomeMapLink>(true);
            f.container.remove<HomeMapController>(true);
            QCOMPARE(f.location->liveStreams, 0);
        }
    }

    // The home map closed while the user is asked for the location: whatever the answer, no
    // toast and no tracking; with the controller destroyed, nothing touches it.
    void anAnswerAfterTheCloseDoesNothing_data() {
        using P = LocationService::Permission;
        QTest::addColumn<P>("answer");
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("refused, closed") << P::denied << false;
        QTest::newRow("refused, destroyed") << P::denied << true;
        QTest::newRow("allowed, closed") << P::granted << false;
        QTest::newRow("allowed, destroyed") << P::granted << true;
    }
    void anAnswerAfterTheCloseDoesNothing() {
        QFETCH(LocationService::Permission, answer);
        QFETCH(bool, destroyed);
        HomeFixture f;
        f.location->permission = LocationService::Permission::denied;
        f.location->answer = answer;
        f.location->holdAnswer = true;
        std::shared_ptr<HomeMapController> home = f.container.find<HomeMapController>();
        QCOMPARE(f.location->requests, 1);
        const QPointer<HomeMapController> watch = home.get();
        QSignalSpy located(home.get(), &HomeMapController::userLocationChanged);
        if (destroyed) home.reset();
        f.container.remove<HomeMapLink>(true);
        f.container.remove<HomeMapController>(true);
        QCOMPARE(watch.isNull(), destroyed);
        f.location->giveAnswer();
        QCoreApplication::processEvents();
        QCOMPARE(f.toasts, QStringList());
        QCOMPARE(f.location->liveStreams, 0);
        QCOMPARE(located.size(), 0);
    }

    void storeReplacesOneMarkerPerPosition() {
        HomeFixture f;
        f.addDevices({1, 2, 3});
        f.addPosition(1, 19.0, -99.0);
        f.addPosition(3, 19.1, -99.1);
        HomeMapController* home = f.startMap();
        const HomeMarkerModel& markers = home->markerModel();
        QAbstractItemModelTester tester(const_cast<HomeMarkerModel*>(&markers),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QCOMPARE(markers.rowCount(), 2);
        QCOMPARE(markers.markers()[0].key, 1);
        QCOMPARE(markers.markers()[1].key, 3);

        QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&markers, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&markers, &QAbstractItemModel::modelReset);
        f.addPosition(3, 19.2, -99.2, 90);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
        const QModelIndex row = markers.index(1);
        QCOMPARE(row.data(HomeMarkerModel::CoordinateRole).value<QGeoCoordinate>(),
                 QGeoCoordinate(19.2, -99.2));
        QCOMPARE(row.data(HomeMarkerModel::CourseRole).toDouble(), 90.0);

        f.addPosition(2, 19.3, -99.3);  // first position of device 2: a new marker at the end
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(markers.rowCount(), 3);
        QCOMPARE(markers.markers()[2].key, 2);
        QCOMPARE(reset.size(), 0);

        // A device record again with nothing the marker shows changed moves no marker; a new
        // name does.
        changed.clear();
        f.addDevices({1, 3});
        QCOMPARE(changed.size(), 0);
        auto renamed = deviceJson(3, QStringLiteral("Grúa 9"));
        f.devices->updateDevices({DeviceModel::fromJson(renamed)});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(markers.index(1).data(HomeMarkerModel::NameRole).toString(),
                 QStringLiteral("Grúa 9"));
    }

    // A batch of markers (a batch of loaded positions): a device already on the map changes its
    // row, once each time it comes; the new devices are appended in the batch's order, in one
    // insertion; a device twice among the new ones gets one row, with its later marker. The new
    // rows follow the filter.
    void aBatchReplacesRowsAndAppendsTheNewOnesTogether() {
        const auto marker = [](qint64 key, double latitude,
                               StatusColor color = StatusColor::green) {
            DeviceMarker m;
            m.key = key;
            m.latitude = latitude;
            m.longitude = -99.0;
            m.name = QStringLiteral("Unidad %1").arg(key);
            m.category = QStringLiteral("truck");
            m.statusColor = color;
            return m;
        };
        HomeMarkerModel markers;
        QAbstractItemModelTester tester(&markers,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        markers.reset({marker(1, 19.0), marker(2, 19.1)});
        markers.setFilter([](const DeviceMarker& m) { return m.statusColor != StatusColor::red; });
        QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&markers, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&markers, &QAbstractItemModel::modelReset);

        markers.setMany({marker(2, 19.2), marker(5, 19.5), marker(6, 19.6, StatusColor::red),
                         marker(1, 19.3), marker(5, 19.55), marker(2, 19.25)});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted[0][1].toInt(), 2);
        QCOMPARE(inserted[0][2].toInt(), 3);
        QList<int> changedRows;
        for (const auto& signal : changed) {
            QCOMPARE(signal[0].toModelIndex(), signal[1].toModelIndex());
            changedRows << signal[0].toModelIndex().row();
        }
        QCOMPARE(changedRows, (QList<int>{1, 0, 1}));
        QList<qint64> keys;
        for (const DeviceMarker& m : markers.markers()) keys << m.key;
        QCOMPARE(keys, (QList<qint64>{1, 2, 5, 6}));
        const auto latitude = [&markers](int row) {
            return markers.index(row)
                .data(HomeMarkerModel::CoordinateRole)
                .value<QGeoCoordinate>()
                .latitude();
        };
        QCOMPARE(latitude(0), 19.3);
        QCOMPARE(latitude(1), 19.25);
        QCOMPARE(latitude(2), 19.55);
        QCOMPARE(latitude(3), 19.6);
        QCOMPARE(markers.index(2).data(HomeMarkerModel::KeyRole).toLongLong(), 5);
        QVERIFY(markers.index(2).data(HomeMarkerModel::ShownRole).toBool());
        QVERIFY(!markers.index(3).data(HomeMarkerModel::ShownRole).toBool());

        // Replacements only: nothing is inserted.
        inserted.clear();
        changed.clear();
        markers.setMany({marker(6, 19.7), marker(5, 19.8, StatusColor::red)});
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!markers.isShown(5));
        QCOMPARE(markers.rowCount(), 4);
    }

    // The count bar's filter hides the markers of the devices it leaves out, follows their
    // updates, and is still on for a home map made again in the same session.
    void theStateFilterHidesMarkers() {
        HomeFixture f;
        f.addDevices({1, 2, 3});
        f.addPosition(1, 19.0, -99.0);
        f.addPosition(2, 19.1, -99.1);
        f.addPosition(3, 19.2, -99.2);
        HomeMapController* home = f.startMap();
        const HomeMarkerModel& markers = home->markerModel();
        QAbstractItemModelTester tester(const_cast<HomeMarkerModel*>(&markers),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        const auto shown = [&markers] {
            QList<qint64> out;
            for (const DeviceMarker& m : markers.markers())
                if (markers.isShown(m.key)) out << m.key;
            return out;
        };
        QCOMPARE(shown(), (QList<qint64>{1, 2, 3}));

        // Device 2 stops; "Detenido" leaves one marker, signalled as the two runs that went.
        auto still = positionJson(5001, 2, 19.1, -99.1);
        still["attributes"]["motion"] = false;
        f.devices->updatePositions({PositionModel::fromJson(still)});
        QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
        f.devices->fleetStates()->toggle(int(FleetState::stopped));
        QCOMPARE(shown(), QList<qint64>{2});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{HomeMarkerModel::ShownRole});
        QVERIFY(!markers.index(0).data(HomeMarkerModel::ShownRole).toBool());

        // Device 3 stops too and shows; device 2 moves again and goes.
        still["id"] = 5002;
        still["deviceId"] = 3;
        f.devices->updatePositions({PositionModel::fromJson(still)});
        f.addPosition(2, 19.15, -99.15);
        QCOMPARE(shown(), QList<qint64>{3});

        // A device that goes off line leaves "Detenido" at once, without a new position.
        auto gone = deviceJson(3, QStringLiteral("Unidad 3"));
        gone["status"] = "offline";
        f.devices->updateDevices({DeviceModel::fromJson(gone)});
        QCOMPARE(shown(), QList<qint64>{});

        // The home map made again starts with the filter on; clearing it shows every marker.
        HomeMapController made(f.container);
        made.onInit();
        const HomeMarkerModel& again = made.markerModel();
        QCOMPARE(again.rowCount(), 3);
        QVERIFY(!again.isShown(1) && !again.isShown(2) && !again.isShown(3));
        f.devices->fleetStates()->clearFilter();
        QVERIFY(again.isShown(1) && again.isShown(2) && again.isShown(3));
        made.onClose();
    }

    // The trail's bands: a new point changes only the newest band, bands join, and age fades
    // them until they leave the 30 minutes.
    void theTrailJoinsItsBandsAndFades() {
        LiveTrailModel trail;
        QAbstractItemModelTester tester(&trail,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        const qint64 t0 = 1'700'000'000'000 / LiveTrailModel::kBandMs * LiveTrailModel::kBandMs;
        const auto at = [&](int minute, int second = 0) {
            return t0 + (minute * 60 + second) * 1000;
        };
        const auto path = [&trail](int row) {
            return trail.index(row).data(LiveTrailModel::PathRole).value<QList<QGeoCoordinate>>();
        };
        trail.add(QGeoCoordinate(19.0, -99.0), at(0));
        trail.add(QGeoCoordinate(19.0, -99.0), at(0, 30));  // where it already ends: nothing
        trail.add(QGeoCoordinate(19.1, -99.0), at(1));
        QSignalSpy changed(&trail, &QAbstractItemModel::dataChanged);
        trail.add(QGeoCoordinate(19.2, -99.0), at(4));  // the second band
        trail.add(QGeoCoordinate(19.3, -99.0), at(5));
        QCOMPARE(trail.rowCount(), 2);
        QCOMPARE(trail.pointCount(), 4);
        QCOMPARE(path(0).size(), 2);
        QCOMPARE(path(1), (QList<QGeoCoordinate>{{19.1, -99.0}, {19.2, -99.0}, {19.3, -99.0}}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);

        // Aged: the older band is fainter; past 30 minutes the first band goes and the second
        // keeps only its join point before the span.
        trail.age(at(10));
        const double older = trail.index(0).data(LiveTrailModel::OpacityRole).toDouble();
        const double newer = trail.index(1).data(LiveTrailModel::OpacityRole).toDouble();
        QVERIFY(older < newer && newer < 1.0);
        trail.age(at(34, 30));
        QCOMPARE(trail.rowCount(), 1);
        QCOMPARE(path(0), (QList<QGeoCoordinate>{{19.2, -99.0}, {19.3, -99.0}}));
        // Long still: only the last point stays, at the faintest.
        trail.age(at(120));
        QCOMPARE(trail.pointCount(), 1);
        QCOMPARE(trail.index(0).data(LiveTrailModel::OpacityRole).toDouble(),
                 LiveTrailModel::kOldestOpacity);
        trail.add(QGeoCoordinate(), at(121));  // no point at all: nothing
        QCOMPARE(trail.pointCount(), 1);
    }

    void theTrailFollowsTheSelectedDevice() {
        HomeFixture f;
        f.addDevices({1, 2});
        f.addPosition(1, 19.0, -99.0);
        f.addPosition(2, 18.0, -98.0);
        HomeMapController* home = f.startMap();
        LiveTrailModel* trail = home->trail();
        home->setTrailEnabled(true);
        QCOMPARE(trail->pointCount(), 0);  // nothing selected
        home->onMarkerTap(1);
        f.advance(1100ms);
        QTRY_COMPARE(f.devices->selectedDeviceId(), 1);
        QCOMPARE(trail->pointCount(), 1);
        for (int i = 1; i <= 3; ++i) {
            f.advance(60s);
            f.addPosition(1, 19.0 + i * 0.01, -99.0);
        }
        f.addPosition(2, 18.5, -98.5);  // another device's position is not on the trail
        QCOMPARE(trail->pointCount(), 4);

        // Half an hour later only the last point is left.
        f.advance(std::chrono::minutes(40));
        QCOMPARE(trail->pointCount(), 1);

        // Another selection starts afresh; switching the trail off clears it.
        home->onMarkerTap(2);
        f.advance(1100ms);
        QTRY_COMPARE(f.devices->selectedDeviceId(), 2);
        QCOMPARE(trail->pointCount(), 1);
        QSignalSpy switched(home, &HomeMapController::trailEnabledChanged);
        home->toggleTrail();
        QCOMPARE(switched.size(), 1);
        QCOMPARE(trail->rowCount(), 0);
        f.addPosition(2, 18.6, -98.6);
        QCOMPARE(trail->rowCount(), 0);
        // Back on, it starts from where the device is now.
        home->toggleTrail();
        QCOMPARE(trail->index(0).data(LiveTrailModel::PathRole).value<QList<QGeoCoordinate>>(),
                 QList<QGeoCoordinate>{QGeoCoordinate(18.6, -98.6)});
        f.devices->unselectDevice();
        QCOMPARE(trail->rowCount(), 0);
    }

    void tapOnTheMapUnselectsAndClosesEveryMenu() {
        HomeFixture f;
        f.addDevices({1});
        f.addPosition(1, 19.43, -99.13);
        HomeMapController* home = f.startMap();
        auto ui = f.container.find<HomeUiController>();
        home->onMarkerTap(1);
        f.advance(1100ms);
        QTRY_VERIFY(f.devices->hasSelection());
        ui->changeStatusSettingsMenu(true);
        ui->changeStatusDeviceOptionsMenu();
        ui->changeStatusChangeMapMenu(true);
        ui->setShowGeofences(true);
        home->onMapTap();
        QVERIFY(!f.devices->hasSelection());
        QVERIFY(!ui->settingsMenu());
        QVERIFY(!ui->deviceOptionsMenu());
        QVERIFY(!ui->changeMapMenu());
        QVERIFY(ui->showGeofences());  // the switch is not a menu
    }
};

VELMO_TEST_MAIN(TestHomeMap)
#include "tst_home_map.moc"
