// The home screen end to end against fleetsim: sign in, the real home page in an offscreen
// window, one marker or cluster per placed device, a live position moving its marker, an
// event opening a pop-up and a desktop notification, a marker showing its device and
// selecting it on a click, and a device chosen in the drawer moving the camera and opening the
// position panel. Virtual time, real network and bus.
#include <QtQuickTest/quicktest.h>
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "map/map_cluster.h"
#include "map/map_view.h"
#include "map/marker_layer.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "quick_helpers.h"
#include "recording_sound_player.h"
#include "records/utils/number_text.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"
#include "ui/view_settings.h"

using namespace std::chrono_literals;

namespace {

// Where a floating control sits on the page: at the right edge, and either at the bottom
// or around the middle. Entry animations slide the controls in, hence the wait.
enum class ControlRow { bottom, middle };
bool placed(QQuickItem* page, QQuickItem* control, ControlRow row) {
    if (!control || !control->isVisible()) return false;
    const QRectF r = control->mapRectToItem(page, control->boundingRect());
    const bool right = r.right() <= page->width() && r.right() >= page->width() - 40;
    if (row == ControlRow::bottom)
        return right && r.bottom() <= page->height() && r.bottom() >= page->height() - 60;
    return right && r.center().y() > page->height() * 0.3 && r.center().y() < page->height() * 0.8;
}

// The alarm strip's row at this index (the list makes its rows in no fixed order).
QQuickItem* stripRow(QQuickItem* strip, int index) {
    for (QQuickItem* row : findVisibleItems(strip, "alarmRow"))
        if (row->property("index").toInt() == index) return row;
    return nullptr;
}

// Every item under root that has a property of this name (the delegates of a layer).
QList<QQuickItem*> itemsWithProperty(QQuickItem* root, const char* property) {
    QList<QQuickItem*> out;
    for (QQuickItem* child : root->childItems()) {
        if (child->metaObject()->indexOfProperty(property) >= 0) out << child;
        out << itemsWithProperty(child, property);
    }
    return out;
}

}  // namespace

class TestHomeE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;
    RecordingNotificationServer notifications_;
    std::shared_ptr<RecordingSoundPlayer> sound_ = std::make_shared<RecordingSoundPlayer>();

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    std::shared_ptr<HomeMapController> home() { return h_->container.find<HomeMapController>(); }
    QQuickItem* root() { return h_->window->contentItem(); }
    MapView* map() { return qobject_cast<MapView*>(findItem(root(), "homeMap")); }
    MarkerLayer* layer() { return qobject_cast<MarkerLayer*>(findItem(root(), "deviceLayer")); }

    // Draws a frame and lets the layers lay out.
    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
        if (MarkerLayer* l = layer()) l->layoutNow();
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        QVERIFY(notifications_.own());
        server_ = std::make_unique<FleetsimProcess>(
            QStringList{"--devices", "40", "--rate", "40", "--tick-ms", "100"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-home-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->container.putInstance<SoundPlayer>(
            [s = sound_]() -> std::shared_ptr<SoundPlayer> { return s; }, true);
        h_->signIn(server_->account().email, server_->account().password);
        QTRY_VERIFY_WITH_TIMEOUT(map() != nullptr, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(h_->container.find<WebSocketController>()->service().isConnected(),
                                 10000);
        // The positions load behind the home screen: the cases count every placed device.
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 15000);
        // The first camera: 2 ms after the map is ready.
        QTRY_VERIFY(map()->isReady());
        h_->advance(5ms);
        frame();
    }

    // Each case starts in the console, the arrangement of the harness's 1280 px window.
    void cleanup() {
        if (h_) h_->viewSettings->setCompactView(false);
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
        notifications_.release();
    }

    void everyPlacedDeviceIsOneMarkerOrInOneCluster() {
        frame();
        const int placed = int(store()->positions().size());
        QVERIFY(placed > 1);
        QCOMPARE(home()->markerModel().rowCount(), placed);
        // After the fit every device is on screen: single markers plus cluster counts.
        int shown = layer()->markerItemCount();
        for (QQuickItem* cluster : itemsWithProperty(layer(), "showChip"))
            if (cluster->isVisible()) shown += cluster->property("count").toInt();
        QCOMPARE(shown, placed);
    }

    void aLivePositionMovesItsMarker() {
        const HomeMarkerModel& markers = home()->markerModel();
        QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
        const QHash<qint64, PositionModel> before = store()->positions();
        QTRY_VERIFY_WITH_TIMEOUT(changed.count() > 0, 10000);
        const int row = changed.first().at(0).toModelIndex().row();
        const DeviceMarker& now = markers.markers()[std::size_t(row)];
        const PositionModel* latest = store()->getPosition(now.key);
        QVERIFY(latest);
        QCOMPARE(now.latitude, latest->latitude);
        QVERIFY(latest->id != before.value(now.key).id);
    }

    void anEventOpensAPopupAndANotification() {
        // Zoom in on one device so that its marker stands alone.
        const DeviceMarker target = home()->markerModel().markers().front();
        map()->moveTo(QGeoCoordinate(target.latitude, target.longitude), 19);
        notifications_.calls.clear();
        TestHttpClient control(server_->baseUrl());
        const auto reply =
            control.sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(target.key),
                             {{"type", "alarm"}, {"attributes", {{"alarm", "sos"}}}});
        QCOMPARE(reply.status, 204);
        QTRY_VERIFY_WITH_TIMEOUT(
            home()->popupController()->openKeys().contains(QVariant::fromValue(target.key)), 10000);
        frame();
        QQuickItem* title = nullptr;
        QTRY_VERIFY((title = findItem(layer(), "popupTitle")));
        QCOMPARE(title->property("text").toString(), QStringLiteral("🚗 ") + target.name);
        QTRY_VERIFY_WITH_TIMEOUT(!notifications_.calls.isEmpty(), 10000);
        QVERIFY(notifications_.calls.last().summary.startsWith(target.name + u' '));
        // The pop-up goes 10 s later.
        h_->advance(10s);
        QVERIFY(home()->popupController()->openKeys().isEmpty());
    }

    // A marker shows its row of the marker model: the layer hands the delegate the key and the
    // roles named like its properties, and writes the row's changes into them. A click on the
    // name selects the device.
    void aMarkerShowsItsRowAndAClickOnItSelectsTheDevice() {
        store()->unselectDevice();
        const DeviceMarker target = home()->markerModel().markers().back();
        map()->moveTo(QGeoCoordinate(target.latitude, target.longitude), 19);
        frame();
        const auto markerOf = [&]() -> QQuickItem* {
            for (QQuickItem* m : itemsWithProperty(layer(), "markerKey"))
                if (m->isVisible() && m->property("markerKey").toLongLong() == target.key) return m;
            return nullptr;
        };
        QQuickItem* marker = nullptr;
        QTRY_VERIFY((marker = markerOf()));
        const HomeMarkerModel& markers = home()->markerModel();
        const int row =
            int(std::find_if(markers.markers().begin(), markers.markers().end(),
                             [&](const DeviceMarker& m) { return m.key == target.key; }) -
                markers.markers().begin());
        const QModelIndex index = markers.index(row, 0);
        QCOMPARE(marker->property("name").toString(),
                 markers.data(index, HomeMarkerModel::NameRole).toString());
        QCOMPARE(findItem(marker, "markerName")->property("text").toString(), target.name);
        QCOMPARE(marker->property("categoryImage").toUrl(),
                 markers.data(index, HomeMarkerModel::CategoryImageRole).toUrl());

        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {},
                          centreOf(findItem(marker, "markerNameArea")));
        // The selection comes when the camera's flight to the device ends: a flight of no
        // length while the camera is on the device, a whole one when a live position moved it
        // since; the flight runs on the session's manual clock.
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        QTRY_VERIFY(store()->hasSelection());
        QCOMPARE(store()->selectedDevice()->id, target.key);
        store()->unselectDevice();
        frame();
    }

    // The compact view ("Vista compacta"): the drawer, the position panel, the "Más" button.
    void aDeviceChosenInTheDrawerMovesTheCameraAndOpensThePanel() {
        h_->viewSettings->setCompactView(true);
        frame();
        map()->moveTo(QGeoCoordinate(0, 0), 4);
        QQuickItem* page = root()->childItems().value(0);
        QVERIFY(page);
        // Before any selection: the settings button at the bottom right.
        QTRY_VERIFY(placed(page, findItem(root(), "settingsButton"), ControlRow::bottom));
        QObject* drawer = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("QQuickDrawer")) drawer = o;
        QVERIFY(drawer);
        QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
        QQuickItem* row = nullptr;
        QQuickItem* content = drawer->property("contentItem").value<QQuickItem*>();
        QTRY_VERIFY((row = findItem(content, "deviceRow")));
        const qint64 id = row->property("deviceId").toLongLong();
        const DeviceModel device = *store()->getDeviceById(id);
        QVERIFY(store()->getPosition(device.id));
        QVERIFY(QMetaObject::invokeMethod(row, "clicked"));  // what a click on the row does
        QTRY_VERIFY(!drawer->property("visible").toBool());
        h_->advance(1100ms);
        QTRY_VERIFY(store()->hasSelection());
        const PositionModel* p = store()->getPosition(device.id);
        QVERIFY(map()->zoom() >= 18);
        QVERIFY(map()->center().distanceTo(QGeoCoordinate(p->latitude, p->longitude)) < 50);
        frame();
        QQuickItem* panel = nullptr;
        QTRY_VERIFY((panel = findItem(root(), "positionPanel")) && panel->isVisible());
        QTRY_VERIFY(placed(page, findItem(root(), "moreButton"), ControlRow::middle));
        // Zoomed out and panned, the selected device's name rides on whichever cluster holds
        // it, and on no other.
        int chipsSeen = 0;
        const auto chipsFollowTheSelection = [&] {
            int chips = 0;
            for (QQuickItem* icon : itemsWithProperty(layer(), "showChip")) {
                if (!icon->isVisible()) continue;
                auto* cluster = icon->property("cluster").value<MapCluster*>();
                QVERIFY(cluster);
                QCOMPARE(icon->property("showChip").toBool(), cluster->contains(double(id)));
                chips += icon->property("showChip").toBool() ? 1 : 0;
            }
            QVERIFY(chips <= 1);
            chipsSeen += chips;
        };
        for (double zoom : {6.0, 4.0, 3.0}) {
            map()->setZoom(zoom);
            frame();
            chipsFollowTheSelection();
            map()->setCenter(map()->screenToCoordinate(QPointF(map()->width() * 0.7, 100)));
            frame();
            chipsFollowTheSelection();
        }
        QVERIFY(chipsSeen > 0);
        // A tap on the map: no selection, no panel, the settings button again, back at the
        // bottom right (not partway up the edge where the "Más" button was).
        home()->onMapTap();
        frame();
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY(placed(page, findItem(root(), "settingsButton"), ControlRow::bottom));
        QVERIFY(!findItem(root(), "moreButton"));
        // A click on it opens the settings menu, which stays open.
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {},
                          centreOf(findItem(root(), "settingsButton")));
        QTRY_VERIFY(findItem(root(), "settingsAccount"));
        h_->advance(1s);
        frame();
        QVERIFY(findItem(root(), "settingsAccount"));
        QVERIFY(!findItem(root(), "settingsButton"));
    }

    // The keyboard on the real page: Ctrl+F opens the drawer with the search box taking the
    // keys, the arrows and Enter choose a result; Esc closes the open menu, then drops the
    // selection; the settings menu's shortcuts entry lists them.
    void theKeyboardDrivesTheHomeScreen() {
        h_->viewSettings->setCompactView(true);
        QQuickWindow* window = h_->window.get();
        QQuickItem* page = root()->childItems().value(0);
        QVERIFY(page);
        home()->onMapTap();
        store()->unselectDevice();
        frame();
        QObject* drawer = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("QQuickDrawer")) drawer = o;
        QVERIFY(drawer);

        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem* content = drawer->property("contentItem").value<QQuickItem*>();
        QQuickItem* search = findItem(content, "searchField");
        QVERIFY(search);
        QTRY_VERIFY(search->hasActiveFocus());
        // Narrow the list to one name by typing, then take the second row of a wider list.
        const auto devices = store()->filteredDevices();
        QVERIFY(devices.size() > 2);
        QTest::keyClick(window, Qt::Key_Down);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!drawer->property("visible").toBool());
        h_->advance(1100ms);
        QTRY_VERIFY(store()->hasSelection());
        QCOMPARE(store()->selectedDevice()->id, devices[1].id);
        frame();

        // On a screen above the home screen its keys do nothing: Esc keeps the selection that
        // the screen works on, Ctrl+F opens no drawer behind it.
        QVERIFY(h_->navigator->toNamed("/details"));
        frame();
        QTRY_VERIFY(!page->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(store()->hasSelection());
        QVERIFY(!drawer->property("opened").toBool());
        h_->navigator->back();
        frame();
        QTRY_VERIFY(page->isVisible());

        // The device options menu, then Esc twice: the menu goes, then the selection.
        auto ui = h_->container.find<HomeUiController>();
        ui->changeStatusDeviceOptionsMenu();
        QCOMPARE(ui->currentMenu(), QStringLiteral("deviceOptions"));
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(ui->currentMenu(), QStringLiteral("buttonMore"));
        QVERIFY(store()->hasSelection());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!store()->hasSelection());

        // The settings menu's shortcuts entry; Esc closes the list, then the menu.
        ui->changeStatusSettingsMenu(true);
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = findItem(root(), "settingsShortcuts")));
        h_->advance(1s);
        frame();
        QVERIFY(QMetaObject::invokeMethod(entry, "activated"));
        QObject* dialog = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->objectName() == QLatin1String("shortcutsDialog")) dialog = o;
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QObject* close = dialog->findChild<QObject*>(QStringLiteral("shortcutsCloseButton"));
        QVERIFY(close);
        QCOMPARE(close->property("text").toString(), QStringLiteral("Cerrar"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY(ui->settingsMenu());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!ui->settingsMenu());
    }

    // The count bar: its counts are the store's; a click on a count leaves the drawer's list
    // and the map's markers to that state's devices, a second click brings them all back.
    void theCountBarFiltersTheDrawerAndTheMap() {
        home()->onMapTap();
        store()->unselectDevice();
        frame();
        FleetStateModel* states = store()->fleetStates();
        QQuickItem* bar = nullptr;
        QTRY_VERIFY((bar = findItem(root(), "fleetStateBar")) && bar->isVisible());
        // The state to filter by: the one of moving and stopped with more devices.
        const FleetState state =
            states->count(FleetState::moving) >= states->count(FleetState::stopped)
                ? FleetState::moving
                : FleetState::stopped;
        QVERIFY(states->count(state) > 0);
        QQuickItem* chip = findItem(bar, QStringLiteral("fleetState%1").arg(int(state)));
        QVERIFY(chip);
        QCOMPARE(findItem(chip, "count")->property("text").toString(),
                 formatCount(states->count(state)));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(chip));
        QTRY_COMPARE(states->activeRow(), int(state));
        frame();
        // Live updates keep coming, so each check reads the store of the same moment.
        const auto inState = [this, state](qint64 id) {
            const DeviceModel* d = store()->getDeviceById(id);
            return d && inFleetState(fleetStateBits(*d, store()->getPosition(id)), state);
        };
        QAbstractItemModel* list = store()->filteredDeviceList();
        QVERIFY(list->rowCount() > 0);
        for (int row = 0; row < list->rowCount(); ++row)
            QVERIFY(inState(list->index(row, 0).data(DeviceListModel::IdRole).toLongLong()));
        const HomeMarkerModel& markers = home()->markerModel();
        int shown = 0;
        for (const DeviceMarker& m : markers.markers()) {
            QCOMPARE(markers.isShown(m.key), inState(m.key));
            shown += markers.isShown(m.key) ? 1 : 0;
        }
        QVERIFY(shown < markers.rowCount());
        // The drawer says which filter is on and clears it.
        QQuickItem* page = root()->childItems().value(0);
        QObject* drawer = nullptr;
        for (QObject* o : page->findChildren<QObject*>())
            if (o->inherits("QQuickDrawer")) drawer = o;
        QVERIFY(QMetaObject::invokeMethod(drawer, "open"));
        QQuickItem* content = drawer->property("contentItem").value<QQuickItem*>();
        QQuickItem* filterChip = nullptr;
        QTRY_VERIFY((filterChip = findItem(content, "stateFilterChip")) && filterChip->isVisible());
        QVERIFY(QMetaObject::invokeMethod(findItem(content, "clearStateFilter"), "clicked"));
        QCOMPARE(states->activeRow(), -1);
        QVERIFY(QMetaObject::invokeMethod(drawer, "close"));
        QTRY_VERIFY(!drawer->property("visible").toBool());
        for (const DeviceMarker& m : markers.markers()) QVERIFY(markers.isShown(m.key));
        // And the same count clicked twice; then by keyboard: Space on the focused count.
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(chip));
        QTRY_COMPARE(states->activeRow(), int(state));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(chip));
        QTRY_COMPARE(states->activeRow(), -1);
        chip->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(chip->hasActiveFocus());
        QTest::keyClick(h_->window.get(), Qt::Key_Space);
        QTRY_COMPARE(states->activeRow(), int(state));
        QTest::keyClick(h_->window.get(), Qt::Key_Space);
        QTRY_COMPARE(states->activeRow(), -1);
    }

    // A critical alarm from the server rings every 10 s and waits on the strip; "Atender"
    // stops the sound and flies to the device. While the sound fails the strip says "Sin
    // sonido", until a ring plays again.
    void aCriticalAlarmRingsUntilAnswered() {
        home()->onMapTap();
        store()->unselectDevice();
        auto desk = h_->container.find<AlarmDesk>();
        const int before = desk->count();
        const DeviceMarker target = home()->markerModel().markers().back();
        const int rings = int(sound_->played.size());
        sound_->failing = true;  // the first rings find no sound service
        TestHttpClient control(server_->baseUrl());
        QCOMPARE(
            control
                .sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(target.key),
                          {{"type", "alarm"}, {"alarm", "tampering"}})
                .status,
            204);
        QTRY_VERIFY_WITH_TIMEOUT(desk->count() == before + 1, 10000);
        QCOMPARE(sound_->played.value(rings), QStringLiteral("alarm-clock-elapsed"));
        h_->advance(10s);
        QVERIFY(sound_->played.size() >= rings + 2);
        frame();
        QQuickItem* strip = nullptr;
        QTRY_VERIFY((strip = findItem(root(), "alarmStrip")) && strip->isVisible());
        // The newest alarm's row, the strip's first.
        QQuickItem* newest = nullptr;
        QTRY_VERIFY((newest = stripRow(strip, 0)));
        QCOMPARE(findItem(newest, "alarmDevice")->property("text").toString(), target.name);
        QCOMPARE(findItem(newest, "alarmText")->property("text").toString(),
                 QStringLiteral("Manipulación detectada"));
        // Where the device was: its position's address, or its coordinates.
        QCOMPARE(findItem(newest, "alarmPlace")->property("text").toString(),
                 AlarmDesk::placeText(store()->getPosition(target.key)));
        QCOMPARE(findItem(newest, "alarmAge")->property("text").toString(),
                 desk->alarms()->index(0).data(UnansweredAlarmsModel::AgeTextRole).toString());
        QCOMPARE(findItem(root(), "unseenCount")->property("text").toString(),
                 QString::number(desk->count()));
        QQuickItem* noSound = nullptr;
        QTRY_VERIFY((noSound = findVisibleItem(strip, "alarmNoSound")));
        sound_->failing = false;
        h_->advance(10s);
        frame();
        QTRY_VERIFY(!noSound->isVisible());

        // Answered from the newest down, by mouse: the newest is the target's, once the list
        // has placed its row (until then it lies under the row it pushes down).
        const int stops = sound_->stops;
        QVERIFY(QQuickTest::qWaitForPolish(findItem(strip, "alarmRows")));
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {},
                          centreOf(findItem(newest, "answerButton")));
        QTRY_COMPARE(desk->count(), before);
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        QTRY_VERIFY(store()->hasSelection());
        QCOMPARE(store()->selectedDeviceId(), target.key);
        while (desk->count() > 0) desk->answer(0);
        QVERIFY(!desk->isRinging());
        QCOMPARE(sound_->stops, stops + 1);
        const int played = int(sound_->played.size());
        h_->advance(30s);
        QCOMPARE(sound_->played.size(), played);
        frame();
        QTRY_VERIFY(!strip->isVisible());
    }

    // A shift of alarms nobody answers: the strip shows the newest three and "y N más", and
    // makes rows for those alone (and a few beyond), not one for every alarm in the queue.
    void unansweredAlarmsLeaveTheStripsRowsBounded() {
        home()->onMapTap();
        store()->unselectDevice();
        auto desk = h_->container.find<AlarmDesk>();
        while (desk->count() > 0) desk->answer(0);
        const auto markers = home()->markerModel().markers();
        const int alarms = 24;
        QVERIFY(int(markers.size()) >= alarms);
        TestHttpClient control(server_->baseUrl());
        for (int i = 0; i < alarms; ++i)
            QCOMPARE(control
                         .sendJson("POST",
                                   QStringLiteral("/fleetsim/devices/%1/events")
                                       .arg(markers[std::size_t(i)].key),
                                   {{"type", "alarm"}, {"alarm", "tampering"}})
                         .status,
                     204);
        QTRY_VERIFY_WITH_TIMEOUT(desk->count() >= alarms, 10000);
        h_->advance(30s);  // the rows' ages are refreshed
        frame();
        QQuickItem* strip = nullptr;
        QTRY_VERIFY((strip = findItem(root(), "alarmStrip")) && strip->isVisible());
        QTRY_COMPARE(findVisibleItems(strip, "alarmRow").size(), 3);
        QCOMPARE(findVisibleItem(strip, "alarmMore")->property("text").toString(),
                 QStringLiteral("y %1 más").arg(desk->count() - 3));
        const std::function<int(QQuickItem*)> rows = [&](QQuickItem* item) {
            int n = item->objectName() == QLatin1String("alarmRow") ? 1 : 0;
            for (QQuickItem* child : item->childItems()) n += rows(child);
            return n;
        };
        QVERIFY2(rows(strip) <= 6, qPrintable(QString::number(rows(strip))));
        while (desk->count() > 0) desk->answer(0);
        frame();
        QTRY_VERIFY(!strip->isVisible());
    }

    // "Rastro" in the device's options draws its path as live positions come.
    void theTrailDrawsTheSelectedDevicesPath() {
        // A device the server reports on the move: its next positions lengthen the trail.
        const HomeMarkerModel& markers = home()->markerModel();
        QSignalSpy changed(&markers, &QAbstractItemModel::dataChanged);
        qint64 id = 0;
        const auto movingDeviceReported = [&] {
            for (const auto& signal : changed) {
                const qint64 key =
                    markers.markers()[std::size_t(signal.at(0).toModelIndex().row())].key;
                const DeviceModel* device = store()->getDeviceById(key);
                if (device && inFleetState(fleetStateBits(*device, store()->getPosition(key)),
                                           FleetState::moving)) {
                    id = key;
                    return true;
                }
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(movingDeviceReported(), 10000);
        store()->selectDeviceById(id);
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        QTRY_COMPARE(store()->selectedDeviceId(), id);
        // In the console's panel of the unit.
        frame();
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = findVisibleItem(root(), "unitTrail")));
        QVERIFY(QMetaObject::invokeMethod(entry, "clicked"));
        QVERIFY(home()->trailEnabled());
        QCOMPARE(home()->trail()->pointCount(), 1);
        const PositionModel first = *store()->getPosition(id);
        QTRY_VERIFY_WITH_TIMEOUT(home()->trail()->pointCount() >= 2, 15000);
        QVERIFY(store()->getPosition(id)->id != first.id);
        frame();
        QQuickItem* layer = findItem(root(), "trailLayer");
        QVERIFY(layer);
        QVERIFY(layer->property("count").toInt() >= 1);
        QVERIFY(QMetaObject::invokeMethod(entry, "clicked"));
        QVERIFY(!home()->trailEnabled());
        QCOMPARE(home()->trail()->rowCount(), 0);
        store()->unselectDevice();
        frame();
    }

    // Runs last: it signs out. The home screen goes before the controllers it shows, so none
    // of its bindings or models ever reads a closed one.
    void signingOutTakesTheHomeScreenDownBeforeItsControllers() {
        QPointer<QQuickItem> page = root()->childItems().value(0);
        QVERIFY(page);
        auto devices = store();
        auto live = h_->container.find<WebSocketController>();
        std::optional<bool> devicesClosedWhenThePageWent;
        connect(page, &QObject::destroyed, this,
                [&] { devicesClosedWhenThePageWent = devices->isClosed() || live->isClosed(); });
        auto auth = h_->container.find<AuthController>();
        await(auth->logout());
        QCOMPARE(h_->navigator->stack(), QStringList{"/login"});
        h_->frame();
        QVERIFY(page.isNull());
        QVERIFY(devicesClosedWhenThePageWent.has_value());
        QVERIFY(!*devicesClosedWhenThePageWent);
        QVERIFY(devices->isClosed());
        QVERIFY(live->isClosed());
        // The next sign-in gets fresh controllers.
        QVERIFY(h_->container.find<DevicesController>() != devices);
        QVERIFY(h_->container.find<DevicesController>()->devices().empty());
    }
};

VELMO_TEST_MAIN(TestHomeE2e)
#include "tst_home_e2e.moc"
