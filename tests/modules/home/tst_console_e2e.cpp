// The dispatch console end to end against fleetsim, on the real home screen at the harness's
// 1280 px: the fleet pane's groups as the server nests them, its sort kept across starts and
// its accent-free search; following a moving unit on the manual clock; an alarm row leading to
// a unit that a filter hid, the queue and the history; a geofence's units; the keyboard and
// the compact view. Virtual time, real network and bus.
#include <QtQuickTest/quicktest.h>
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>

#include "core/services/secure_store.h"
#include "data/utils/fleet_state.h"
#include "data/utils/search_text.h"
#include "fleetsim_process.h"
#include "map/map_view.h"
#include "modules/alarms/controllers/alarm_desk.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/home/controllers/console_controller.h"
#include "modules/home/controllers/home_map_controller.h"
#include "modules/websocket/websocket_controller.h"
#include "quick_helpers.h"
#include "recording_sound_player.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"
#include "ui/view_settings.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class TestConsoleE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;
    RecordingNotificationServer notifications_;
    std::shared_ptr<RecordingSoundPlayer> sound_ = std::make_shared<RecordingSoundPlayer>();
    std::unique_ptr<TestHttpClient> api_;
    std::unique_ptr<TestHttpClient> control_;

    std::shared_ptr<DevicesController> store() { return h_->container.find<DevicesController>(); }
    std::shared_ptr<HomeMapController> home() { return h_->container.find<HomeMapController>(); }
    FleetTreeModel& tree() { return *store()->fleetTree(); }
    QQuickItem* root() { return h_->window->contentItem(); }
    QQuickItem* item(const QString& name) { return findVisibleItem(root(), name); }
    MapView* map() { return qobject_cast<MapView*>(findItem(root(), "homeMap")); }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
        tree().flush();
    }
    // Keys typed into the window, one by one (ASCII).
    void typeText(const QString& text) {
        for (QChar c : text) QTest::keyClick(h_->window.get(), c.toLatin1());
    }
    // Waits for the layouts above an item to place it: a row just added to a list or a column
    // lies where another row is until its parent is polished.
    static void waitPlaced(QQuickItem* target) {
        for (QQuickItem* up = target ? target->parentItem() : nullptr; up; up = up->parentItem())
            QVERIFY(QQuickTest::qWaitForPolish(up));
    }
    // A click on an item, once it is in its place.
    void click(QQuickItem* target) {
        waitPlaced(target);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(target));
        frame();
    }
    // The tree's rows as "Name" for a unit and "[Name] n" for a group, in order.
    QStringList paneRows() {
        tree().flush();
        QStringList out;
        for (int row = 0; row < tree().rowCount(); ++row) {
            const QModelIndex at = tree().index(row);
            const QString name = at.data(DeviceListModel::NameRole).toString();
            out << (at.data(FleetTreeModel::IsGroupRole).toBool()
                        ? QStringLiteral("[%1] %2").arg(
                              name, at.data(FleetTreeModel::CountTextRole).toString())
                        : name);
        }
        return out;
    }
    QStringList unitRows() {
        QStringList out;
        for (const QString& row : paneRows())
            if (!row.startsWith(u'[')) out << row;
        return out;
    }
    // Selects a device as a click on its row does, and lets the camera's flight end.
    void selectInPane(qint64 id) {
        const int row = tree().rowOfDevice(id);
        QVERIFY(row >= 0);
        tree().setCurrentRow(row);
        store()->selectDeviceById(id);
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        QTRY_COMPARE(store()->selectedDeviceId(), id);
        frame();
    }
    // A device the server reports on the move, from the live positions that come.
    qint64 movingDevice() {
        qint64 found = 0;
        const bool came = QTest::qWaitFor(
            [&] {
                for (const DeviceModel& d : store()->devices()) {
                    const PositionModel* p = store()->getPosition(d.id);
                    if (p && inFleetState(fleetStateBits(d, p), FleetState::moving) &&
                        p->speed > 3) {
                        found = d.id;
                        return true;
                    }
                }
                return false;
            },
            15000);
        return came ? found : 0;
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        QVERIFY(notifications_.own());
        server_ = std::make_unique<FleetsimProcess>(
            QStringList{"--devices", "40", "--rate", "60", "--tick-ms", "100"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-console-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->container.putInstance<SoundPlayer>(
            [s = sound_]() -> std::shared_ptr<SoundPlayer> { return s; }, true);
        h_->signIn(server_->account().email, server_->account().password);
        QTRY_VERIFY_WITH_TIMEOUT(map() != nullptr, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(h_->container.find<WebSocketController>()->service().isConnected(),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!store()->positionsLoading(), 15000);
        QTRY_VERIFY(map()->isReady());
        h_->advance(5ms);
        // The groups load when the home screen opens.
        QTRY_VERIFY_WITH_TIMEOUT(!tree().groups().empty(), 10000);
        frame();
        api_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        QCOMPARE(api_->signIn(server_->account().email, server_->account().password).status, 200);
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
    }

    void cleanup() {
        h_->viewSettings->setCompactView(false);
        h_->viewSettings->setPaneCollapsed(false);
        store()->fleetStates()->clearFilter();
        tree().clearSearch();
        tree().clearGeofenceFilter();
        home()->stopFollowing();
        frame();
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
        notifications_.release();
    }

    // The pane nests the groups as GET /api/groups does (groupId the parent), each with the
    // number of devices in it and under it, and "Sin grupo" for the devices of none.
    void thePaneGroupsTheFleetAsTheServerNestsIt() {
        QQuickItem* pane = nullptr;
        QTRY_VERIFY((pane = item("fleetPane")));
        QVERIFY(item("fleetList"));
        const Json groups = api_->get(QStringLiteral("/api/groups")).json();
        const Json devices = api_->get(QStringLiteral("/api/devices")).json();
        QVERIFY(groups.size() >= 4);
        QHash<qint64, qint64> parent;
        QHash<qint64, QString> names;
        for (const auto& g : groups) {
            parent.insert(g.at("id").get<qint64>(), g.at("groupId").get<qint64>());
            names.insert(g.at("id").get<qint64>(), QString::fromStdString(g.at("name")));
        }
        // Devices under each group, its subgroups' included.
        QHash<qint64, int> under;
        int ungrouped = 0;
        for (const auto& d : devices) {
            qint64 g = d.at("groupId").get<qint64>();
            if (!parent.contains(g)) {
                ++ungrouped;
                continue;
            }
            for (; g != 0; g = parent.value(g)) ++under[g];
        }
        QVERIFY(ungrouped > 0);
        QVERIFY(std::any_of(parent.begin(), parent.end(), [](qint64 p) { return p != 0; }));
        for (auto it = names.begin(); it != names.end(); ++it) {
            const int row = tree().rowOfGroup(it.key());
            QVERIFY2(row >= 0, qPrintable(it.value()));
            const QModelIndex at = tree().index(row);
            QCOMPARE(at.data(DeviceListModel::NameRole).toString(), it.value());
            QCOMPARE(at.data(FleetTreeModel::CountTextRole).toString(),
                     QString::number(under.value(it.key())));
            const qint64 up = parent.value(it.key());
            const int depth = at.data(FleetTreeModel::DepthRole).toInt();
            QCOMPARE(
                depth,
                up == 0
                    ? 0
                    : tree().index(tree().rowOfGroup(up)).data(FleetTreeModel::DepthRole).toInt() +
                          1);
        }
        const int none = tree().rowOfGroup(0);
        QCOMPARE(tree().index(none).data(DeviceListModel::NameRole).toString(),
                 QStringLiteral("Sin grupo"));
        QCOMPARE(tree().index(none).data(FleetTreeModel::CountTextRole).toString(),
                 QString::number(ungrouped));
        QCOMPARE(unitRows().size(), int(devices.size()));
        // A click on a group's header closes it; its count stays.
        const qint64 first = groups.front().at("id").get<qint64>();
        QQuickItem* list = item("fleetList");
        QQuickItem* header = nullptr;
        for (QQuickItem* row : findVisibleItems(list, QStringLiteral("groupRow")))
            if (row->property("name").toString() == names.value(first)) header = row;
        QVERIFY(header);
        click(header);
        QVERIFY(
            !tree().index(tree().rowOfGroup(first)).data(FleetTreeModel::ExpandedRole).toBool());
        QCOMPARE(unitRows().size(), int(devices.size()) - under.value(first));
        tree().toggleGroup(tree().rowOfGroup(first));
        frame();
    }

    // Groups the server refuses: the pane lists the devices as they were and says so; its
    // button asks again.
    void groupsThatCannotBeHadAreSaidAndAskedForAgain() {
        const auto before = tree().groups().size();
        QCOMPARE(control_
                     ->sendJson("POST", QStringLiteral("/fleetsim/faults"),
                                {{"path", "/api/groups"}, {"status", 500}, {"times", 1}})
                     .status,
                 204);
        store()->loadGroups();
        QTRY_VERIFY_WITH_TIMEOUT(store()->groupsFailed(), 10000);
        QCOMPARE(tree().groups().size(), before);
        frame();
        QQuickItem* retry = nullptr;
        QTRY_VERIFY((retry = item("retryGroups")));
        click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(!store()->groupsFailed(), 10000);
        frame();
        QVERIFY(!item("groupsFailed"));
    }

    // The sort menu's choice orders every group's devices and is kept across starts.
    void theSortChosenInThePaneIsKeptAcrossStarts() {
        click(item("sortButton"));
        QQuickItem* option = nullptr;
        QTRY_VERIFY((option = item("sortOption2")));  // "Última actualización"
        click(option);
        QTRY_VERIFY(!item("sortOption0"));  // the menu gone
        QCOMPARE(tree().sortOrder(), FleetTreeModel::Sort::lastUpdate);
        QCOMPARE(h_->viewSettings->fleetSort(), int(FleetTreeModel::Sort::lastUpdate));
        ViewSettings again(h_->settingsDir.filePath(QStringLiteral("view.ini")));
        QCOMPARE(again.fleetSort(), int(FleetTreeModel::Sort::lastUpdate));
        // Inside each group the newest update comes first.
        tree().flush();
        QDateTime before;
        int depth = -1;
        for (int row = 0; row < tree().rowCount(); ++row) {
            const QModelIndex at = tree().index(row);
            if (at.data(FleetTreeModel::IsGroupRole).toBool()) {
                before = QDateTime();
                depth = -1;
                continue;
            }
            const DeviceModel* d =
                store()->getDeviceById(at.data(DeviceListModel::IdRole).toLongLong());
            const int rowDepth = at.data(FleetTreeModel::DepthRole).toInt();
            if (rowDepth != depth) before = QDateTime();
            depth = rowDepth;
            if (!d->lastUpdate) continue;
            if (before.isValid()) QVERIFY(*d->lastUpdate <= before);
            before = *d->lastUpdate;
        }
        tree().setSortOrder(FleetTreeModel::Sort::name);
    }

    // Typed in the pane's search: case and accents do not matter, and the name, the IMEI, the
    // phone and the contact all find the unit. Nothing found says so and offers to clear it.
    void theSearchIgnoresCaseAndAccentsAndFindsByImeiPhoneAndContact() {
        QQuickWindow* window = h_->window.get();
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QQuickItem* search = item("paneSearch");
        QTRY_VERIFY(search && search->hasActiveFocus());
        typeText(QStringLiteral("grua"));
        frame();
        const QStringList cranes = unitRows();
        QVERIFY(!cranes.isEmpty());
        for (const QString& name : cranes) QVERIFY2(name.startsWith(u"Grúa"), qPrintable(name));
        int expected = 0;
        for (const DeviceModel& d : store()->devices())
            if (d.name.startsWith(u"Grúa")) ++expected;
        QCOMPARE(cranes.size(), expected);

        const auto searchFor = [&](const QString& text) {
            QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);  // selects what is there
            typeText(text);
            frame();
            return unitRows();
        };
        const DeviceModel* withContact = nullptr;
        const DeviceModel* withPhone = nullptr;
        for (const DeviceModel& d : store()->devices()) {
            if (!withContact && d.contact.is_string() &&
                foldForSearch(QString::fromStdString(d.contact.get<std::string>())) !=
                    QString::fromStdString(d.contact.get<std::string>()).toLower())
                withContact = &d;  // a contact with an accent
            if (!withPhone && d.phone) withPhone = &d;
        }
        QVERIFY(withContact && withPhone);
        QVERIFY(searchFor(withPhone->uniqueId).contains(withPhone->name));
        QVERIFY(searchFor(withPhone->phone->right(7)).contains(withPhone->name));
        const QString contact = foldForSearch(
            QString::fromStdString(withContact->contact.get<std::string>()).split(u' ').last());
        QVERIFY2(searchFor(contact.toUpper()).contains(withContact->name), qPrintable(contact));

        QVERIFY(searchFor(QStringLiteral("zzqq")).isEmpty());
        QQuickItem* empty = nullptr;
        QTRY_VERIFY((empty = item("paneEmpty")));
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Sin resultados para «zzqq»"));
        click(item("clearNoMatches"));
        QVERIFY(tree().searchText().isEmpty());
        QCOMPARE(unitRows().size(), int(store()->devices().size()));
    }

    // "Seguir": a followed unit out of the middle 60 % of the map brings the camera after it,
    // on the manual clock, and its live positions keep it there.
    void followingKeepsAMovingUnitInView() {
        const qint64 id = movingDevice();
        QVERIFY2(id, "no device reported on the move");
        selectInPane(id);
        map()->setZoom(18);
        frame();
        const auto unitOnMap = [&] {
            const PositionModel* p = store()->getPosition(id);
            return map()->coordinateToScreen(QGeoCoordinate(p->latitude, p->longitude));
        };
        const auto inMiddle = [&] {
            const double w = map()->width();
            const double h = map()->height();
            return QRectF(w * 0.2, h * 0.2, w * 0.6, h * 0.6).contains(unitOnMap());
        };
        // The camera moved (not dragged) so that the unit stands near the map's right edge.
        const auto pushAside = [&](QPointF by) {
            map()->moveTo(
                map()->screenToCoordinate(QPointF(map()->width() / 2, map()->height() / 2) - by),
                map()->zoom());
            frame();
            QVERIFY(!inMiddle());
        };
        pushAside(QPointF(map()->width() * 0.4, 0));
        QTest::keyClick(h_->window.get(), Qt::Key_F);
        QVERIFY(home()->following());
        QQuickItem* chip = nullptr;
        QTRY_VERIFY((chip = item("followText")));
        QCOMPARE(chip->property("text").toString(),
                 QStringLiteral("Siguiendo a ") + store()->getDeviceById(id)->name);
        h_->advance(std::chrono::milliseconds(HomeMapController::kFollowPanMs + 50));
        frame();
        QVERIFY(inMiddle());
        // Out of the middle again, towards the top: its next position brings the camera. The
        // server raises an event with a position of the unit now, so that one comes.
        pushAside(QPointF(0, -map()->height() * 0.4));
        QCOMPARE(control_
                     ->sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(id),
                                {{"type", "deviceMoving"}})
                     .status,
                 204);
        int positions = 0;
        bool kept = true;
        qint64 last = store()->getPosition(id)->id;
        // Three positions, or the first that left the middle; fewer when the time runs out.
        const bool watched = QTest::qWaitFor(
            [&] {
                const qint64 now = store()->getPosition(id)->id;
                if (now == last) return false;
                last = now;
                ++positions;
                h_->advance(std::chrono::milliseconds(HomeMapController::kFollowPanMs + 50));
                frame();
                kept = kept && inMiddle();
                return !kept || positions >= 3;
            },
            15000);
        QVERIFY2(watched || positions > 0, "no position of the unit came");
        QVERIFY2(kept, "the unit left the middle of the map");
        // A drag: the dispatcher looks elsewhere.
        const QPoint from = centreOf(map()) + QPoint(0, 120);
        QTest::mousePress(h_->window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(h_->window.get(), from + QPoint(12 * step, 0));
        QTest::mouseRelease(h_->window.get(), Qt::LeftButton, {}, from + QPoint(60, 0));
        QVERIFY(!home()->following());
        // Following again, then another unit chosen: it ends too.
        home()->follow();
        QVERIFY(home()->following());
        const qint64 other = store()->devices().front().id == id ? store()->devices().back().id
                                                                 : store()->devices().front().id;
        store()->selectDeviceById(other);
        QVERIFY(!home()->following());
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        frame();
    }

    // A critical alarm of a unit that the count bar's filter and the pane's search hide: a
    // click on its row shows it again, selects it and flies to it. "y N más" opens the whole
    // queue in the pane, newest first; answering from there is in the history.
    void anAlarmRowLeadsToAUnitAFilterHid() {
        auto desk = h_->container.find<AlarmDesk>();
        while (desk->count() > 0) desk->answer(0);
        store()->unselectDevice();
        const DeviceModel target = store()->devices().at(5);
        // Filter the fleet to a state the target is not in, and search for something else.
        const unsigned bits = fleetStateBits(target, store()->getPosition(target.id));
        const FleetState hiding =
            inFleetState(bits, FleetState::offline) ? FleetState::online : FleetState::offline;
        store()->fleetStates()->toggle(int(hiding));
        tree().setSearchText(QStringLiteral("zzqq"));
        frame();
        QVERIFY(tree().rowOfDevice(target.id) < 0);

        // Four alarms, the target's last.
        for (const DeviceModel& d : {store()->devices().at(1), store()->devices().at(2),
                                     store()->devices().at(3), target}) {
            QCOMPARE(control_
                         ->sendJson("POST", QStringLiteral("/fleetsim/devices/%1/events").arg(d.id),
                                    {{"type", "alarm"}, {"alarm", "sos"}})
                         .status,
                     204);
            QTRY_VERIFY_WITH_TIMEOUT(
                desk->alarms()->count() > 0 && desk->alarms()->at(0).deviceId == d.id, 10000);
        }
        frame();
        QQuickItem* strip = nullptr;
        QTRY_VERIFY((strip = item("alarmStrip")));
        QQuickItem* newest = nullptr;
        QTRY_VERIFY((newest = [&]() -> QQuickItem* {
            for (QQuickItem* row : findVisibleItems(strip, "alarmRow"))
                if (row->property("index").toInt() == 0) return row;
            return nullptr;
        }()));
        QCOMPARE(findItem(newest, "alarmDevice")->property("text").toString(), target.name);
        QCOMPARE(findItem(newest, "alarmText")->property("text").toString(),
                 QStringLiteral("Botón de pánico (SOS)"));
        // A click on the row, beside its button.
        waitPlaced(newest);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {},
                          newest->mapToScene(QPointF(40, newest->height() / 2)).toPoint());
        QVERIFY(!store()->fleetStates()->filter());
        QVERIFY(tree().searchText().isEmpty());
        h_->advance(std::chrono::milliseconds(HomeMapController::kCenterDurationMs + 100));
        QTRY_COMPARE(store()->selectedDeviceId(), target.id);
        frame();
        QCOMPARE(tree().deviceAt(tree().currentRow()), target.id);
        const PositionModel* p = store()->getPosition(target.id);
        QVERIFY(map()->center().distanceTo(QGeoCoordinate(p->latitude, p->longitude)) < 50);
        QCOMPARE(desk->count(), 4);  // a click leads there; it answers nothing

        // "y 1 más": the queue in the pane, newest first.
        QQuickItem* more = item("alarmMore");
        QVERIFY(more);
        QCOMPARE(more->property("text").toString(), QStringLiteral("y 1 más"));
        click(more);
        QCOMPARE(h_->container.find<ConsoleController>()->paneView(), QStringLiteral("alarms"));
        QQuickItem* queue = nullptr;
        QTRY_VERIFY((queue = item("alarmQueue")));
        QTRY_COMPARE(findVisibleItems(queue, "queueRow").size(), 4);
        for (QQuickItem* row : findVisibleItems(queue, "queueRow")) {
            const int index = row->property("index").toInt();
            QCOMPARE(findItem(row, "queueDevice")->property("text").toString(),
                     desk->alarms()->at(index).deviceName);
        }
        QQuickItem* first = nullptr;
        for (QQuickItem* row : findVisibleItems(queue, "queueRow"))
            if (row->property("index").toInt() == 0) first = row;
        click(findItem(first, "queueAnswer"));
        QCOMPARE(desk->count(), 3);
        const QModelIndex answered = desk->history()->index(0);
        QCOMPARE(answered.data(AlarmHistoryModel::DeviceNameRole).toString(), target.name);
        QVERIFY(answered.data(AlarmHistoryModel::AnswerTextRole)
                    .toString()
                    .endsWith(QStringLiteral("desde la cola de alarmas")));
        while (desk->count() > 0) desk->answer(0);
        QVERIFY(desk->history()
                    ->index(1)
                    .data(AlarmHistoryModel::AnswerTextRole)
                    .toString()
                    .endsWith(QStringLiteral("desde la franja de alarmas")));
        h_->container.find<ConsoleController>()->showFleet();
        store()->unselectDevice();
        h_->advance(1s);
        frame();
    }

    // The geofence list says which units are inside each geofence (their latest positions'
    // geofenceIds); its button filters the pane to them, back on the home screen.
    void aGeofencesUnitsFilterThePane() {
        h_->navigator->toNamed(QStringLiteral("/geofences"));
        frame();
        QQuickItem* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = item("showUnitsInside")), 10000);
        QQuickItem* card = button;
        while (card && card->objectName() != QStringLiteral("geofenceCard"))
            card = card->parentItem();
        QVERIFY(card);
        const QString name = card->property("title").toString();
        const QString detail = findItem(card, "rowDetail")->property("text").toString();
        QVERIFY2(detail.startsWith(QStringLiteral("En la geocerca: ")), qPrintable(detail));
        qint64 geofence = 0;
        for (const auto& g : h_->container.find<GeofencesControllers>()->geofences())
            if (g.name == name) geofence = g.id;
        QStringList inside;
        for (const DeviceModel& d : store()->devices()) {
            const PositionModel* p = store()->getPosition(d.id);
            if (p && p->geofenceIds &&
                std::count(p->geofenceIds->begin(), p->geofenceIds->end(), geofence))
                inside << d.name;
        }
        QVERIFY(!inside.isEmpty());
        QVERIFY(detail.contains(inside.first()));
        tree().setSearchText(QStringLiteral("zzqq"));  // whatever was searched before
        click(button);
        QTRY_COMPARE(h_->navigator->currentRoute(), QStringLiteral("/home"));
        frame();
        QCOMPARE(tree().geofenceFilterText(), QStringLiteral("En la geocerca «%1»").arg(name));
        QStringList shown = unitRows();
        std::sort(shown.begin(), shown.end());
        std::sort(inside.begin(), inside.end());
        QCOMPARE(shown, inside);
        QTRY_VERIFY(item("paneGeofenceFilter"));
        click(item("paneGeofenceFilterClear"));
        QVERIFY(!tree().hasGeofenceFilter());
    }

    // The selected unit's panel docks at the right, beside the map, with the contact and
    // phone the server keeps; Ctrl+B folds the pane away (the map takes its room) and brings
    // it back; "Vista compacta" gives the map the whole window, kept across starts.
    void thePanelTheKeyboardAndTheCompactView() {
        const DeviceModel* contacted = nullptr;
        for (const DeviceModel& d : store()->devices())
            if (d.contact.is_string() && d.phone && store()->getPosition(d.id)) contacted = &d;
        QVERIFY(contacted);
        selectInPane(contacted->id);
        QQuickItem* panel = nullptr;
        QTRY_VERIFY((panel = item("unitPanel")));
        const QRectF panelRect = panel->mapRectToScene(panel->boundingRect());
        const QRectF mapRect = map()->mapRectToScene(map()->boundingRect());
        QCOMPARE(panelRect.width(), 360.0);
        QCOMPARE(mapRect.right(), panelRect.left());
        QCOMPARE(item("unitTitle")->property("text").toString(), contacted->name);
        QStringList values;
        for (QQuickItem* v : findVisibleItems(panel, "unitLineValue"))
            values << v->property("text").toString();
        QVERIFY2(values.contains(QString::fromStdString(contacted->contact.get<std::string>()) +
                                 QStringLiteral(" · ") + *contacted->phone),
                 qPrintable(values.join(u'|')));

        const double widthWithPane = map()->width();
        QTest::keyClick(h_->window.get(), Qt::Key_B, Qt::ControlModifier);
        frame();
        QVERIFY(h_->viewSettings->paneCollapsed());
        QVERIFY(!item("fleetPane"));
        QCOMPARE(map()->width(), widthWithPane + h_->viewSettings->paneWidth());
        QTest::keyClick(h_->window.get(), Qt::Key_B, Qt::ControlModifier);
        frame();
        QVERIFY(item("fleetPane"));

        h_->viewSettings->setCompactView(true);
        frame();
        QVERIFY(!item("fleetPane"));
        QVERIFY(!item("unitPanel"));
        QTRY_VERIFY(item("positionPanel"));
        QCOMPARE(map()->width(), double(h_->window->width()));
        QVERIFY(ViewSettings(h_->settingsDir.filePath(QStringLiteral("view.ini"))).compactView());
        store()->unselectDevice();
    }
};

VELMO_TEST_MAIN(TestConsoleE2e)
#include "tst_console_e2e.moc"
