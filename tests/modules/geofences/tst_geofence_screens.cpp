// The geofence screens end to end against fleetsim: the list, the polygon editor driven by
// real mouse events on its map, and the selected device's links. What the client sent is read
// back from fleetsim's request log. Virtual time, real network, keyring and D-Bus.
#include <qcoro/qcorotask.h>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

#include "core/services/secure_store.h"
#include "core/services/toast_service.h"
#include "data/utils/geofence_area.h"
#include "data/utils/palette.h"
#include "fleetsim_process.h"
#include "map/circle_editor.h"
#include "map/circle_editor_layer.h"
#include "map/geodesy.h"
#include "map/internal/circle_handle.h"
#include "map/internal/polygon_handle.h"
#include "map/map_view.h"
#include "map/polygon_editor.h"
#include "map/polygon_editor_layer.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/geofences/controller/geofence_page_state.h"
#include "modules/geofences/controller/geofences_controllers.h"
#include "modules/home/controllers/home_map_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_http_client.h"
#include "test_program.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

QColor toastColour(const QString& name) {
    QColor c(name);
    c.setAlphaF(0.8f);
    return c;
}

}  // namespace

class TestGeofenceScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    std::unique_ptr<SessionHarness> h_;
    std::unique_ptr<TestHttpClient> control_;  // fleetsim's control endpoints
    std::unique_ptr<TestHttpClient> api_;      // the same account, signed in on its own

    std::shared_ptr<GeofencesControllers> store() {
        return h_->container.find<GeofencesControllers>();
    }
    std::shared_ptr<ToastService> toasts() { return h_->container.find<ToastService>(); }
    QQuickItem* root() { return h_->window->contentItem(); }
    QQuickItem* item(const QString& name) { return findVisibleItem(root(), name); }
    // The list's card of the geofence named `name`, or null. A list makes its cards when it
    // lays itself out, on a frame after its model changed: callers wait for them.
    QQuickItem* cardNamed(const QString& name) {
        for (QQuickItem* c : findVisibleItems(root(), "geofenceCard"))
            if (c->property("title").toString() == name) return c;
        return nullptr;
    }
    QString lastCardName() {
        const auto cards = findVisibleItems(root(), "geofenceCard");
        return cards.isEmpty() ? QString() : cards.last()->property("title").toString();
    }
    MapView* map() { return qobject_cast<MapView*>(item("geofenceMap")); }
    GeofencePageState* state() {
        QQuickItem* page = root()->childItems().isEmpty() ? nullptr : root()->childItems().last();
        return page ? page->findChild<GeofencePageState*>("geofencePageState") : nullptr;
    }
    QList<QGeoCoordinate> points() { return state()->points(); }
    // The editor's handle of this kind and index once its layer has placed it on its point as
    // it is now; null until then. The layer places its handles when it is polished, on a
    // frame after the points or the camera changed.
    PolygonHandle* placedHandle(PolygonHandle::Kind kind, int index) {
        auto* layer = map() ? map()->findChild<PolygonEditorLayer*>() : nullptr;
        const PolygonEditor* editor = layer ? layer->editor() : nullptr;
        if (!editor || index < 0) return nullptr;
        QGeoCoordinate at;
        if (kind == PolygonHandle::Kind::Vertex) {
            if (index >= editor->points().size()) return nullptr;
            at = editor->points()[index];
        } else {
            const auto edges = editor->edgeHandles();
            if (index >= edges.size()) return nullptr;
            at = edges[index].position;
        }
        const QPointF expected = map()->mapToScene(map()->coordinateToScreen(at));
        for (PolygonHandle* h : layer->handles()) {
            if (!h->isVisible() || h->kind() != kind || h->index() != index) continue;
            if (QLineF(h->mapToScene(h->boundingRect().center()), expected).length() < 1) return h;
        }
        return nullptr;
    }

    // The circle editor's handle once its layer has placed it where the editor puts it; null
    // until then.
    CircleHandle* placedCircleHandle(CircleHandle::Kind kind) {
        auto* layer = map() ? map()->findChild<CircleEditorLayer*>() : nullptr;
        const CircleEditor* editor = layer ? layer->editor() : nullptr;
        if (!editor || !editor->hasCircle()) return nullptr;
        CircleHandle* h =
            kind == CircleHandle::Kind::Centre ? layer->centreHandle() : layer->radiusHandle();
        const QGeoCoordinate at =
            kind == CircleHandle::Kind::Centre ? editor->centre() : editor->radiusHandle();
        const QPointF expected = map()->mapToScene(map()->coordinateToScreen(at));
        if (!h || !h->isVisible() ||
            QLineF(h->mapToScene(h->boundingRect().center()), expected).length() >= 1)
            return nullptr;
        return h;
    }
    // Presses at `from`, moves in steps by `by` and releases there.
    void drag(QPoint from, QPoint by) {
        QTest::mousePress(h_->window.get(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(h_->window.get(), from + by * step / 6);
        QTest::mouseRelease(h_->window.get(), Qt::LeftButton, {}, from + by);
        frame();
    }
    // The circle's radius in the editor map's pixels, along the screen's x axis.
    double pixelRadius(const CircleEditor& editor) {
        return QLineF(map()->coordinateToScreen(editor.centre()),
                      map()->coordinateToScreen(
                          Geodesy::destination(editor.centre(), 90, editor.radius())))
            .length();
    }
    // The list screen, from wherever the previous case left the application.
    void backToList() {
        if (h_->navigator->stack().last() == QStringLiteral("/geofences")) return;
        h_->navigator->offAllNamed(QStringLiteral("/home"));
        frame();
        openList();
    }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }
    void click(QQuickItem* target) {
        QVERIFY(target);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(target));
        frame();
    }
    // A tap on the editor's map at a window position: it counts once no double click can
    // follow.
    void tapMap(QPoint at) {
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, at);
        h_->advance(std::chrono::milliseconds(
            QGuiApplication::styleHints()->mouseDoubleClickInterval() + 10));
        frame();
    }
    void typeName(const QString& text) { item("nameField")->setProperty("text", text); }
    // Every toast shown so far is put away, so that the next one is on screen at once.
    void clearToasts() {
        while (toasts()->visible()) toasts()->dismiss();
        h_->toasts.clear();
    }

    // The requests fleetsim logged to this path, oldest first.
    Json requests(const QString& path) {
        const auto reply = control_->get(QStringLiteral("/fleetsim/requests"));
        Json out = Json::array();
        if (reply.status != 200) return out;
        for (const auto& entry : reply.json())
            if (entry.at("path").get<std::string>() == path.toStdString()) out.push_back(entry);
        return out;
    }
    void forgetRequests() { control_->send("DELETE", QStringLiteral("/fleetsim/requests")); }
    void fault(const QString& path, const QString& method, int status) {
        control_->sendJson("POST", QStringLiteral("/fleetsim/faults"),
                           {{"path", path.toStdString()},
                            {"method", method.toStdString()},
                            {"status", status},
                            {"times", 1}});
    }

    // Opens the list from the home screen, as the settings menu does, and waits for its load
    // and its cards.
    void openList() {
        h_->navigator->toNamed(QStringLiteral("/geofences"));
        frame();
        QTRY_VERIFY(!store()->isLoading());
        frame();
        QTRY_COMPARE(findVisibleItems(root(), "geofenceCard").size(),
                     int(store()->geofences().size()));
    }
    // Opens the editor from the list: on the card named `name`, or from the add action.
    void openEditor(const QString& name = {}) {
        // The card in view first: the list may be longer than the window.
        const auto& all = store()->geofences();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].name != name) continue;
            if (QQuickItem* list = item("geofenceList"))
                QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, int(i)),
                                          Q_ARG(int, 4 /* ListView.Contain */));
            frame();
        }
        QQuickItem* target = nullptr;
        QTRY_VERIFY2((target = name.isEmpty() ? item("addGeofence") : cardNamed(name)),
                     qPrintable(name));
        click(target);
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofence"));
        QTRY_VERIFY(map() && map()->isReady());
        h_->advance(60ms);  // the fit to an edited geofence
        frame();
    }
    // Three taps on the upper part of the map, a triangle.
    void drawTriangle() {
        for (QPoint at : {QPoint(400, 200), QPoint(800, 200), QPoint(600, 420)}) tapMap(at);
        QCOMPARE(points().size(), 3);
    }
    void save() { click(item("saveGeofence")); }

    // The area text of the last request's body, read as the server will read it.
    static QString areaOf(const Json& request) {
        const Json body = Json::parse(request.at("body").get<std::string>());
        return QString::fromStdString(body.at("area").get<std::string>());
    }
    static int ringSize(const QString& area) { return int(area.count(QStringLiteral(", "))) + 1; }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "12"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        control_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        api_ = std::make_unique<TestHttpClient>(server_->baseUrl());
        QCOMPARE(api_->signIn(server_->account().email, server_->account().password).status, 200);
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-geofences-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
        h_->container.find<AuthController>()->startLogin(server_->account().email,
                                                         server_->account().password);
        QTRY_VERIFY_WITH_TIMEOUT(h_->navigator->stack() == QStringList{"/home"}, 15000);
        // The positions load behind the home screen; the cases pick devices that have one.
        QTRY_VERIFY_WITH_TIMEOUT(!h_->container.find<DevicesController>()->positionsLoading(),
                                 15000);
        frame();
        // The home map's first camera, 2 ms after it is ready.
        QTRY_VERIFY(qobject_cast<MapView*>(item("homeMap")) &&
                    qobject_cast<MapView*>(item("homeMap"))->isReady());
        h_->advance(5ms);
        frame();
    }

    void cleanupTestCase() {
        if (h_) await(h_->store->deleteAll());
        h_.reset();
    }

    void init() {
        if (h_) clearToasts();
    }

    // Runs first, while the account has fleetsim's seeded geofences: three polygons, each linked
    // to one device, and two circles and two corridors linked to none.
    void theLinkScreenTicksTheServersLinksAndChangesOnlyOnItsAnswer() {
        // A device with exactly one link.
        qint64 deviceId = 0;
        qint64 linkedId = 0;
        auto devices = h_->container.find<DevicesController>();
        for (const auto& device : api_->get("/api/devices").json()) {
            if (!devices->getPosition(device.at("id").get<qint64>())) continue;
            QUrlQuery q;
            q.addQueryItem("deviceId", QString::number(device.at("id").get<qint64>()));
            const Json links = api_->get("/api/geofences", q).json();
            if (links.size() == 1) {
                deviceId = device.at("id").get<qint64>();
                linkedId = links.front().at("id").get<qint64>();
                break;
            }
        }
        QVERIFY(deviceId > 0);
        devices->selectDeviceById(deviceId);
        for (int i = 0; i < 12 && !devices->hasSelection(); ++i) {  // the camera's flight
            h_->advance(100ms);
            frame();
        }
        QVERIFY(devices->hasSelection());
        h_->navigator->toNamed(QStringLiteral("/device/geofence"));
        frame();
        QTRY_VERIFY(!store()->isLoading());
        frame();
        const auto boxes = [this] { return findVisibleItems(root(), "linkBox"); };
        // Every geofence of the user, one ticked: the one the server links.
        QTRY_COMPARE(boxes().size(), int(store()->geofences().size()));
        QCOMPARE(boxes().size(), 7);
        QQuickItem* linkedBox = nullptr;
        QQuickItem* freeBox = nullptr;
        qint64 freeId = 0;
        int tickedCount = 0;
        for (QQuickItem* card : findVisibleItems(root(), "linkCard")) {
            QQuickItem* box = findVisibleItem(card, "linkBox");
            QVERIFY(box);
            const QString name = card->property("title").toString();
            const auto it = std::find_if(store()->geofences().begin(), store()->geofences().end(),
                                         [&](const auto& g) { return g.name == name; });
            QVERIFY(it != store()->geofences().end());
            if (box->property("checked").toBool()) {
                ++tickedCount;
                QCOMPARE(it->id, linkedId);
                linkedBox = box;
            } else if (!freeBox && GeofencesControllers::isEditableArea(it->area)) {
                freeBox = box;
                freeId = it->id;
            }
        }
        QCOMPARE(tickedCount, 1);
        QVERIFY(linkedBox && freeBox);
        const std::string body = Json{{"deviceId", deviceId}, {"geofenceId", freeId}}.dump();
        const auto linkedOnServer = [&](qint64 geofenceId) {
            QUrlQuery q;
            q.addQueryItem("deviceId", QString::number(deviceId));
            for (const auto& g : api_->get("/api/geofences", q).json())
                if (g.at("id").get<qint64>() == geofenceId) return true;
            return false;
        };

        // Refused with 200 instead of 204: a toast, the box stays as it was.
        forgetRequests();
        fault("/api/permissions", "POST", 200);
        click(freeBox);
        QTRY_VERIFY(h_->allToasts().contains("Error: No se pudo ligar la geocerca al dispositivo"));
        frame();
        QVERIFY(!freeBox->property("checked").toBool());

        // Ticking sends POST with the exact body; the box ticks once the server said 204.
        forgetRequests();
        click(freeBox);
        QTRY_VERIFY(store()->isLinked(freeId));
        frame();
        QTRY_VERIFY(freeBox->property("checked").toBool());
        Json sent = requests("/api/permissions");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "POST");
        QCOMPARE(sent[0].at("body").get<std::string>(), body);
        QVERIFY(linkedOnServer(freeId));

        // Unticking sends DELETE with the same body.
        forgetRequests();
        click(freeBox);
        QTRY_VERIFY(!store()->isLinked(freeId));
        frame();
        QTRY_VERIFY(!freeBox->property("checked").toBool());
        sent = requests("/api/permissions");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "DELETE");
        QCOMPARE(sent[0].at("body").get<std::string>(), body);
        QVERIFY(!linkedOnServer(freeId));

        // While a link waits for the server its box is busy and takes no click: a double
        // click sends one request.
        forgetRequests();
        click(freeBox);
        QVERIFY(store()->isLinkBusy(freeId));
        frame();
        QVERIFY(!freeBox->isEnabled());
        click(freeBox);
        QTRY_VERIFY(store()->isLinked(freeId));
        QVERIFY(!store()->isLinkBusy(freeId));
        frame();
        QVERIFY(freeBox->isEnabled());
        QCOMPARE(requests("/api/permissions").size(), std::size_t(1));

        // A load of the links started for another device and answered once this device is
        // selected again does not replace this device's links; nor does one that a newer load
        // has overtaken.
        const auto linkIds = [this] {
            QList<qint64> ids;
            for (const GeofenceModel& g : store()->deviceGeofences()) ids << g.id;
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        const QList<qint64> mine = linkIds();
        // Selects a device and lets the camera's flight end.
        const auto selectAndWait = [&](qint64 id) {
            devices->selectDeviceById(id);
            for (int i = 0; i < 12 && devices->selectedDeviceId() != id; ++i) {
                h_->advance(100ms);
                frame();
            }
        };
        qint64 otherId = 0;
        for (const DeviceModel& d : devices->devices())
            if (d.id != deviceId && devices->getPosition(d.id)) otherId = d.id;
        QVERIFY(otherId);
        selectAndWait(otherId);
        auto stale = store()->fetchDeviceGeofences();  // the other device's
        selectAndWait(deviceId);
        QCOMPARE(devices->selectedDeviceId(), deviceId);
        await(std::move(stale));
        QCOMPARE(linkIds(), mine);
        selectAndWait(otherId);
        auto overtaken = store()->fetchDeviceGeofences();
        selectAndWait(deviceId);
        auto current = store()->fetchDeviceGeofences();
        await(std::move(current));
        await(std::move(overtaken));
        QCOMPARE(linkIds(), mine);
        QVERIFY(!store()->isLoading());

        // A link whose answer comes after a reload that already lists it: listed once.
        click(freeBox);
        QTRY_VERIFY(!store()->isLinked(freeId));
        QTRY_VERIFY(!store()->isLinkBusy(freeId));
        QCOMPARE(
            control_
                ->sendJson("POST", "/fleetsim/delay", {{"ms", 600}, {"path", "/api/permissions"}})
                .status,
            204);
        click(freeBox);
        QVERIFY(store()->isLinkBusy(freeId));
        QTRY_VERIFY(linkedOnServer(freeId));
        await(store()->fetchDeviceGeofences());
        QVERIFY(store()->isLinked(freeId));
        QTRY_VERIFY_WITH_TIMEOUT(!store()->isLinkBusy(freeId), 5000);
        QCOMPARE(
            control_->sendJson("POST", "/fleetsim/delay", {{"ms", 0}, {"path", "/api/permissions"}})
                .status,
            204);
        QCOMPARE(linkIds().count(freeId), 1);
        frame();
        const QList<QQuickItem*> shownBoxes = findVisibleItems(root(), "linkBox");
        QCOMPARE(int(std::count_if(shownBoxes.begin(), shownBoxes.end(),
                                   [](QQuickItem* b) { return b->property("checked").toBool(); })),
                 int(linkIds().size()));

        // An unlink refused: the box stays ticked.
        fault("/api/permissions", "DELETE", 500);
        click(linkedBox);
        QTRY_VERIFY(
            h_->allToasts().contains("Error: No se pudo quitar la geocerca del dispositivo"));
        frame();
        QVERIFY(linkedBox->property("checked").toBool());
        QVERIFY(linkedOnServer(linkedId));

        h_->navigator->back();
        frame();
        devices->unselectDevice();
        frame();
    }

    void theListShowsEveryGeofenceAndTheHomeMapDrawsEachShape() {
        openList();
        const auto cards = findVisibleItems(root(), "geofenceCard");
        QCOMPARE(cards.size(), int(store()->geofences().size()));
        for (QQuickItem* card : cards) QVERIFY(card->height() >= 56);  // sized to their content
        QStringList subtitles;
        for (QQuickItem* card : cards) subtitles << card->property("subtitle").toString();
        QVERIFY(subtitles.contains(QStringLiteral("Sin descripción")));  // a null description
        QVERIFY(subtitles.contains(QStringLiteral("Geocerca circular")));
        // Polygons and circles are drawn as areas, corridors as lines: each geofence once.
        auto home = h_->container.find<HomeMapController>();
        const auto shapes = home->geofenceShapes();
        const auto lines = home->geofenceLines();
        QCOMPARE(shapes.size() + lines.size(), cards.size());
        QCOMPARE(lines.size(), 2);
        for (const GeofenceModel& g : store()->geofences()) {
            if (const auto circle = parseCircle(g.area)) {
                // A ring on the sphere at the radius in metres.
                const auto it = std::find_if(shapes.begin(), shapes.end(),
                                             [&](const auto& s) { return s.name == g.name; });
                QVERIFY2(it != shapes.end(), qPrintable(g.name));
                QCOMPARE(it->path.size(), Geodesy::kCirclePoints);
                const QGeoCoordinate centre(circle->centre.latitude, circle->centre.longitude);
                for (const QGeoCoordinate& p : it->path)
                    QVERIFY(std::abs(Geodesy::distance(centre, p) - circle->radius) < 1e-3);
            } else if (const QList<LatLng> line = parseLine(g.area); !line.isEmpty()) {
                const auto it = std::find_if(lines.begin(), lines.end(),
                                             [&](const auto& s) { return s.name == g.name; });
                QVERIFY2(it != lines.end(), qPrintable(g.name));
                QCOMPARE(it->path.size(), line.size());
                QCOMPARE(it->path.first(),
                         QGeoCoordinate(line.first().latitude, line.first().longitude));
            }
        }
    }

    // A corridor opens with its line and no handles: its area cannot change, its name can, and
    // the save sends the area text back exactly as the server gave it.
    void aCorridorKeepsItsAreaAndTakesANewName() {
        backToList();
        const auto corridor =
            std::find_if(store()->geofences().begin(), store()->geofences().end(),
                         [](const GeofenceModel& g) { return !parseLine(g.area).isEmpty(); });
        QVERIFY(corridor != store()->geofences().end());
        const GeofenceModel before = *corridor;
        openEditor(before.name);
        QTRY_VERIFY(item("geofenceLine"));
        QVERIFY(item("lineNotice"));
        QVERIFY(!item("notEditable"));
        QVERIFY(!item("shapeChoice"));
        QVERIFY(item("saveGeofence")->isEnabled());
        QVERIFY(map()->findChild<PolygonEditorLayer*>()->handles().empty());
        QVERIFY(!map()->findChild<CircleEditorLayer*>()->centreHandle());
        tapMap(QPoint(500, 250));
        QVERIFY(points().isEmpty());
        typeName(before.name + QStringLiteral(" norte"));
        forgetRequests();
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        const Json sent = requests(QStringLiteral("/api/geofences/%1").arg(before.id));
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(areaOf(sent[0]), before.area);
        const Json body = Json::parse(sent[0].at("body").get<std::string>());
        QCOMPARE(body.at("description").get<std::string>(), before.description->toStdString());
        QTRY_VERIFY(cardNamed(before.name + QStringLiteral(" norte")));
    }

    // An area the editor reads as no shape at all is shown as such, not as an empty drawing
    // that a save would send in its place.
    void anUnreadableAreaOpensWithANoticeAndCannotBeSaved() {
        backToList();
        GeofenceModel odd = store()->geofences().front();
        odd.area = QStringLiteral("GEOMETRYCOLLECTION EMPTY");
        store()->selectedGeofence = odd;
        h_->navigator->toNamed(QStringLiteral("/geofence"));
        frame();
        QTRY_VERIFY(map() && map()->isReady());
        QTRY_VERIFY(item("notEditable"));
        QVERIFY(!item("saveGeofence")->isEnabled());
        auto* layer = qobject_cast<PolygonEditorLayer*>(map()->findChild<PolygonEditorLayer*>());
        QVERIFY(layer && layer->handles().empty());
        tapMap(QPoint(500, 250));
        QVERIFY(points().isEmpty());
        click(item("backButton"));
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofences"));
        QVERIFY(!store()->selectedGeofence);
    }

    void threeTapsAndANameCreateAClosedRingOnce() {
        const std::size_t before = store()->geofences().size();
        openEditor();
        QCOMPARE(item("editorTitle")->property("text").toString(),
                 QStringLiteral("Nueva Geocerca"));
        drawTriangle();
        QVERIFY(item("geofencePolygon"));
        typeName(QStringLiteral("Patio sur"));
        forgetRequests();
        // The reply waits, and a second press meanwhile starts nothing.
        control_->sendJson("POST", "/fleetsim/delay", {{"ms", 300}, {"path", "/api/geofences"}});
        save();
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        control_->send("DELETE", "/fleetsim/faults");
        const Json sent = requests("/api/geofences");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "POST");
        const QString area = areaOf(sent[0]);
        QCOMPARE(ringSize(area), 4);
        const QList<LatLng> ring = parsePolygon(area);  // the closing point dropped
        QCOMPARE(ring.size(), 3);
        const QStringList texts = area.mid(10, area.size() - 12).split(QStringLiteral(", "));
        QCOMPARE(texts.last(), texts.first());
        QCOMPARE(Json::parse(sent[0].at("body").get<std::string>()).at("description"), "");
        QVERIFY(h_->allToasts().contains("Éxito: Geocerca creada correctamente"));
        // Appended to the store, listed and drawn on the home map at once.
        QCOMPARE(store()->geofences().size(), before + 1);
        QCOMPARE(store()->geofences().back().name, QStringLiteral("Patio sur"));
        QVERIFY(!store()->selectedGeofence);
        frame();
        QTRY_COMPARE(lastCardName(), QStringLiteral("Patio sur"));
        const auto shapes = h_->container.find<HomeMapController>()->geofenceShapes();
        QCOMPARE(shapes.last().name, QStringLiteral("Patio sur"));
    }

    // A new geofence is drawn where the dispatcher was looking on the home map, with a hint on
    // drawing it until it has its three points; an edited one keeps its own fit.
    void aNewGeofenceOpensAtTheHomeMapsViewWithAHint() {
        while (h_->navigator->stack().size() > 1) {
            h_->navigator->back();
            frame();
        }
        QCOMPARE(h_->navigator->stack(), QStringList{"/home"});
        auto* home = qobject_cast<MapView*>(item("homeMap"));
        QVERIFY(home);
        const QGeoCoordinate looked(19.4326, -99.1332);
        home->setCenter(looked);
        home->setZoom(12.5);
        frame();
        openList();
        openEditor();
        QTRY_VERIFY(qAbs(map()->zoom() - 12.5) < 1e-6);
        QVERIFY2(map()->center().distanceTo(looked) < 1, qPrintable(map()->center().toString()));
        QQuickItem* hint = nullptr;
        QTRY_VERIFY((hint = item("drawHintText")));
        QVERIFY(hint->property("text").toString().startsWith(QStringLiteral("Toca el mapa")));
        drawTriangle();
        frame();
        QVERIFY(!item("drawHint"));
        // The circle's hint, until its centre is put down.
        h_->navigator->back();
        frame();
        openEditor();
        click(item("circleChoice"));
        QTRY_VERIFY((hint = item("drawHintText")));
        QVERIFY(hint->property("text").toString().contains(QStringLiteral("centro")));
        tapMap(QPoint(600, 300));
        QVERIFY(!item("drawHint"));
        h_->navigator->back();
        frame();
        // An existing geofence opens fitted to its own area, without a hint.
        openEditor(store()->geofences().front().name);
        QVERIFY(!item("drawHint"));
        QVERIFY(qAbs(map()->zoom() - 12.5) > 1e-3 || map()->center().distanceTo(looked) > 1);
        h_->navigator->back();
        frame();
    }

    void anEditedGeofenceStartsWithItsPointsFittedAndSavesAClosedRing() {
        openEditor(QStringLiteral("Patio sur"));
        QCOMPARE(item("editorTitle")->property("text").toString(),
                 QStringLiteral("Editar: Patio sur"));
        QCOMPARE(points().size(), 3);
        QCOMPARE(item("nameField")->property("text").toString(), QStringLiteral("Patio sur"));
        // Fitted 50 ms after the map was ready, with 50 px around the points in the part of
        // the map the form leaves free, so that every vertex can be reached. At the window's
        // 1280 px the form stands beside the map (the console's split); in the compact view it
        // lies over the map's bottom.
        QQuickItem* panel = item("geofencePanel");
        QVERIFY(panel);
        const QPointF formCorner = panel->mapToItem(map(), QPointF(0, 0));
        QCOMPARE(formCorner.x(), map()->width());
        QCOMPARE(formCorner.y(), 0.0);
        const double formTop = map()->height();
        double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
        for (const QGeoCoordinate& p : points()) {
            const QPointF s = map()->coordinateToScreen(p);
            left = std::min(left, s.x());
            right = std::max(right, s.x());
            top = std::min(top, s.y());
            bottom = std::max(bottom, s.y());
        }
        const double margin = std::min({left, top, map()->width() - right, formTop - bottom});
        QVERIFY2(std::abs(margin - 50) < 1.5, qPrintable(QString::number(margin)));
        // A long press on a vertex removes it; dragging an edge's middle inserts a point.
        PolygonHandle* handle = nullptr;
        QTRY_VERIFY2((handle = placedHandle(PolygonHandle::Kind::Edge, 0)),
                     "the first edge's handle is not on the editor's map");
        const QPoint edge = centreOf(handle);
        QTest::mousePress(h_->window.get(), Qt::LeftButton, {}, edge);
        for (int step = 1; step <= 6; ++step)
            QTest::mouseMove(h_->window.get(), edge + QPoint(0, -8 * step));
        QTest::mouseRelease(h_->window.get(), Qt::LeftButton, {}, edge + QPoint(0, -48));
        frame();
        QCOMPARE(points().size(), 4);
        QTRY_VERIFY2((handle = placedHandle(PolygonHandle::Kind::Vertex, 1)),
                     "the second vertex's handle is not on the editor's map");
        const QPoint vertex = centreOf(handle);
        QTest::mousePress(h_->window.get(), Qt::LeftButton, {}, vertex);
        h_->advance(std::chrono::milliseconds(MapView::kLongPressMs + 50));
        QTest::mouseRelease(h_->window.get(), Qt::LeftButton, {}, vertex);
        frame();
        QCOMPARE(points().size(), 3);

        typeName(QStringLiteral("Patio sur ampliado"));
        forgetRequests();
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        const Json sent =
            requests(QStringLiteral("/api/geofences/%1").arg(store()->geofences().back().id));
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "PUT");
        QCOMPARE(ringSize(areaOf(sent[0])), 4);
        QVERIFY(h_->allToasts().contains("Éxito: Geocerca actualizada correctamente"));
        // Replaced in place: the list and the home map show the new name.
        QCOMPARE(store()->geofences().back().name, QStringLiteral("Patio sur ampliado"));
        frame();
        QTRY_COMPARE(lastCardName(), QStringLiteral("Patio sur ampliado"));
        const auto shapes = h_->container.find<HomeMapController>()->geofenceShapes();
        QCOMPARE(shapes.last().name, QStringLiteral("Patio sur ampliado"));
    }

    void aBlankNameClosesTheRingAndTheNextSaveAddsNoFifthPoint() {
        openEditor();
        drawTriangle();
        typeName(QStringLiteral("   "));
        forgetRequests();
        save();
        QCOMPARE(toasts()->message(), QStringLiteral("El nombre es obligatorio"));
        QCOMPARE(toasts()->background(), toastColour(palette::red()));
        QCOMPARE(points().size(), 4);
        QCOMPARE(points().last(), points().first());
        QVERIFY(requests("/api/geofences").empty());
        typeName(QStringLiteral("Anden"));
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        const Json sent = requests("/api/geofences");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(ringSize(areaOf(sent[0])), 4);
    }

    void twoPointsToastInOrangeAndSendNothing() {
        openEditor();
        tapMap(QPoint(400, 200));
        tapMap(QPoint(800, 200));
        typeName(QStringLiteral("Dos puntos"));
        forgetRequests();
        save();
        QCOMPARE(toasts()->title(), QStringLiteral("Error"));
        QCOMPARE(toasts()->message(), QStringLiteral("Una geocerca debe tener al menos 3 puntos"));
        QCOMPARE(toasts()->background(), toastColour(palette::orange()));
        QCOMPARE(points().size(), 2);
        QVERIFY(requests("/api/geofences").empty());
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofence"));
    }

    // Continues on the editor of the previous case.
    void aRefusalKeepsTheScreenAndLeavingByBackClearsTheSelection() {
        h_->navigator->back();
        frame();
        openEditor(QStringLiteral("Anden"));
        fault("/api/geofences/" + QString::number(store()->selectedGeofence->id), "PUT", 500);
        typeName(QStringLiteral("Anden 2"));
        save();
        QTRY_VERIFY(toasts()->visible());
        QCOMPARE(toasts()->title(), QStringLiteral("Error"));
        QCOMPARE(toasts()->message(),
                 QStringLiteral("No se pudo guardar la geocerca: Exception: Error al obtener "
                                "Geocercas!!!"));
        QCOMPARE(toasts()->background(), toastColour(palette::red()));
        frame();
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofence"));
        // Only the name changed: the area went as read, and the points are as they opened.
        QCOMPARE(points().size(), 3);
        QCOMPARE(item("nameField")->property("text").toString(), QStringLiteral("Anden 2"));
        QCOMPARE(store()->geofences().back().name, QStringLiteral("Anden"));
        // The back button: the selection goes, the add action opens a new geofence.
        QVERIFY(store()->selectedGeofence);
        click(item("backButton"));
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofences"));
        frame();
        QVERIFY(!store()->selectedGeofence);
        openEditor();
        QCOMPARE(item("editorTitle")->property("text").toString(),
                 QStringLiteral("Nueva Geocerca"));
        QVERIFY(points().isEmpty());
    }

    // The server replaces the whole geofence on update: a rename sends back its calendar, its
    // attributes (another client's colour) and every other key as fleetsim seeded them.
    void aRenameKeepsEverythingElseOnTheServer() {
        if (h_->navigator->stack().last() != QStringLiteral("/geofences")) {
            h_->navigator->offAllNamed(QStringLiteral("/home"));
            frame();
            openList();
        }
        const auto serverRecord = [this](qint64 id) {
            for (const auto& g : api_->get(QStringLiteral("/api/geofences")).json())
                if (g.at("id") == id) return g;
            return Json();
        };
        QString name;
        qint64 id = 0;
        for (const GeofenceModel& g : store()->geofences())
            if (g.calendarId == 7) std::tie(name, id) = std::make_pair(g.name, g.id);
        QVERIFY2(id, "fleetsim seeds a geofence with a calendar and attributes");
        const Json before = serverRecord(id);
        QVERIFY(before.at("attributes").contains("color"));
        openEditor(name);
        typeName(name + QStringLiteral(" (renombrada)"));
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        Json expected = before;
        expected["name"] = (name + QStringLiteral(" (renombrada)")).toStdString();
        // The same values; key order aside (the client writes the keys it models first).
        const Json after = serverRecord(id);
        QVERIFY2(nlohmann::json::parse(after.dump()) == nlohmann::json::parse(expected.dump()),
                 qPrintable(QString::fromStdString(after.dump())));
    }

    // A save refused for its name closes the ring (A, B, C, A); cutting a vertex then leaves
    // two distinct points, which are no polygon: nothing is sent.
    void aClosedRingCutToTwoVerticesSendsNothing() {
        openEditor();
        drawTriangle();
        typeName(QStringLiteral("   "));
        save();
        QCOMPARE(points().size(), 4);
        auto* layer = map()->findChild<PolygonEditorLayer*>();
        QVERIFY(layer);
        PolygonHandle* middle = nullptr;
        QTRY_VERIFY([&] {
            for (PolygonHandle* handle : layer->handles())
                if (handle->kind() == PolygonHandle::Kind::Vertex && handle->index() == 1)
                    middle = handle;
            return middle != nullptr;
        }());
        const QPoint vertex = centreOf(middle);
        QTest::mousePress(h_->window.get(), Qt::LeftButton, {}, vertex);
        h_->advance(std::chrono::milliseconds(MapView::kLongPressMs + 50));
        QTest::mouseRelease(h_->window.get(), Qt::LeftButton, {}, vertex);
        frame();
        QCOMPARE(points().size(), 3);
        QCOMPARE(points().last(), points().first());
        clearToasts();
        forgetRequests();
        typeName(QStringLiteral("Dos vértices"));
        save();
        QCOMPARE(toasts()->message(), QStringLiteral("Una geocerca debe tener al menos 3 puntos"));
        QVERIFY(requests("/api/geofences").empty());
        QCOMPARE(h_->navigator->stack().last(), QStringLiteral("/geofence"));
    }

    // An existing circle opens with its centre and radius handles: dragging the radius handle
    // changes the radius, dragging the centre moves the circle, and the save sends the new
    // circle.
    void aCircleOpensWithItsHandlesAndSavesWhatTheyMade() {
        backToList();
        const QString name = QStringLiteral("Radio de entrega");
        const auto seeded = std::find_if(store()->geofences().begin(), store()->geofences().end(),
                                         [&](const GeofenceModel& g) { return g.name == name; });
        QVERIFY(seeded != store()->geofences().end());
        const qint64 id = seeded->id;
        const CircleArea before = *parseCircle(seeded->area);
        openEditor(name);
        QVERIFY(state()->isCircle());
        QVERIFY(!item("shapeChoice"));  // an existing geofence keeps its shape
        QTRY_VERIFY(item("geofenceCircle"));
        QCOMPARE(item("radiusText")->property("text").toString(), QStringLiteral("Radio: 500 m"));
        const CircleEditor& editor = *state()->circleEditor();
        QCOMPARE(editor.centre(), QGeoCoordinate(before.centre.latitude, before.centre.longitude));

        CircleHandle* handle = nullptr;
        QTRY_VERIFY((handle = placedCircleHandle(CircleHandle::Kind::Radius)));
        const QPoint edge = centreOf(handle);
        const QPoint centre =
            map()->mapToScene(map()->coordinateToScreen(editor.centre())).toPoint();
        // Inwards: the circle was fitted to the map, its edge near the map's side.
        drag(edge, QPoint(-70, 0));
        QVERIFY2(
            std::abs(pixelRadius(editor) - QLineF(centre, edge - QPoint(70, 0)).length()) < 1.5,
            qPrintable(QString::number(pixelRadius(editor))));
        QVERIFY(editor.radius() < before.radius);
        QCOMPARE(item("radiusText")->property("text").toString(),
                 QStringLiteral("Radio: %1 m").arg(std::llround(editor.radius())));
        const double radius = editor.radius();

        QTRY_VERIFY((handle = placedCircleHandle(CircleHandle::Kind::Centre)));
        drag(centreOf(handle), QPoint(-60, 40));
        QVERIFY(QLineF(map()->mapToScene(map()->coordinateToScreen(editor.centre())),
                       centre + QPoint(-60, 40))
                    .length() < 1.5);
        QCOMPARE(editor.radius(), radius);

        forgetRequests();
        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        const Json sent = requests(QStringLiteral("/api/geofences/%1").arg(id));
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "PUT");
        const QString area = areaOf(sent[0]);
        const auto saved = parseCircle(area);
        QVERIFY2(saved, qPrintable(area));
        QCOMPARE(saved->radius, radius);
        QVERIFY(Geodesy::distance(QGeoCoordinate(saved->centre.latitude, saved->centre.longitude),
                                  QGeoCoordinate(before.centre.latitude, before.centre.longitude)) >
                10);
        QCOMPARE(area, convertCircleToStringArea(*saved));  // shortest numbers
        // The server keeps it as sent; the home map draws the new circle.
        QVERIFY(std::any_of(store()->geofences().begin(), store()->geofences().end(),
                            [&](const GeofenceModel& g) { return g.area == area; }));
        const auto shapes = h_->container.find<HomeMapController>()->geofenceShapes();
        const auto drawn = std::find_if(shapes.begin(), shapes.end(),
                                        [&](const auto& s) { return s.name == name; });
        QVERIFY(drawn != shapes.end());
        QVERIFY(std::abs(Geodesy::distance(
                             QGeoCoordinate(saved->centre.latitude, saved->centre.longitude),
                             drawn->path.first()) -
                         radius) < 1e-3);
    }

    // A new circle: "Círculo" chosen from the keyboard, a tap puts the centre down, a drag of
    // the radius handle sizes it, and the server gets "CIRCLE (lat lon, radius)".
    void aNewCircleIsPutDownByATapAndSizedByADrag() {
        backToList();
        const std::size_t before = store()->geofences().size();
        openEditor();
        QQuickItem* choice = nullptr;
        QTRY_VERIFY((choice = item("circleChoice")));
        QVERIFY(item("polygonChoice"));
        QVERIFY(!state()->isCircle());
        choice->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(h_->window.get(), Qt::Key_Space);
        frame();
        QVERIFY(state()->isCircle());
        QCOMPARE(item("radiusText")->property("text").toString(),
                 QStringLiteral("Toca el mapa para poner el centro del círculo"));

        // Saving before there is a circle sends nothing.
        typeName(QStringLiteral("Patio circular"));
        forgetRequests();
        save();
        QCOMPARE(toasts()->message(),
                 QStringLiteral("Toca el mapa para poner el centro del círculo"));
        QVERIFY(requests("/api/geofences").empty());
        clearToasts();

        tapMap(QPoint(600, 250));
        const CircleEditor& editor = *state()->circleEditor();
        QVERIFY(editor.hasCircle());
        const QPointF centre = map()->mapToScene(map()->coordinateToScreen(editor.centre()));
        QVERIFY(QLineF(centre, QPointF(600, 250)).length() < 1.5);
        QVERIFY(std::abs(pixelRadius(editor) - GeofencePageState::kNewCirclePixels) < 1.5);
        QVERIFY(points().isEmpty());  // no polygon point from the tap
        CircleHandle* handle = nullptr;
        QTRY_VERIFY((handle = placedCircleHandle(CircleHandle::Kind::Radius)));
        drag(centreOf(handle), QPoint(60, 0));
        QVERIFY(std::abs(pixelRadius(editor) - (GeofencePageState::kNewCirclePixels + 60)) < 1.5);
        // The editor goes with the screen the save leaves.
        const QGeoCoordinate centreDrawn = editor.centre();
        const double radiusDrawn = editor.radius();

        save();
        QTRY_VERIFY(h_->navigator->stack().last() == QStringLiteral("/geofences"));
        frame();
        const Json sent = requests("/api/geofences");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent[0].at("method").get<std::string>(), "POST");
        const QString area = areaOf(sent[0]);
        QVERIFY2(area.startsWith(QStringLiteral("CIRCLE (")), qPrintable(area));
        const auto saved = parseCircle(area);
        QVERIFY2(saved, qPrintable(area));
        QCOMPARE(QGeoCoordinate(saved->centre.latitude, saved->centre.longitude), centreDrawn);
        QCOMPARE(saved->radius, radiusDrawn);
        QCOMPARE(store()->geofences().size(), before + 1);
        QCOMPARE(store()->geofences().back().area, area);
        QTRY_COMPARE(lastCardName(), QStringLiteral("Patio circular"));
        const auto shapes = h_->container.find<HomeMapController>()->geofenceShapes();
        QCOMPARE(shapes.last().name, QStringLiteral("Patio circular"));
        QCOMPARE(shapes.last().path.size(), Geodesy::kCirclePoints);
    }

    // A polygon as another client wrote it (a ring not closed, short decimals): renamed without
    // touching its shape, its area goes back exactly as read. Its description is then changed and
    // emptied: the body and the stored record follow the field.
    void anUntouchedShapeKeepsItsAreaTextAndTheDescriptionFollowsTheField() {
        const QString area = QStringLiteral("POLYGON ((40.41 -3.7, 40.42 -3.7, 40.4215 -3.69))");
        const auto created = api_->sendJson("POST", "/api/geofences",
                                            {{"id", 0},
                                             {"name", "Patio de otro cliente"},
                                             {"description", nullptr},
                                             {"area", area.toStdString()},
                                             {"calendarId", 0},
                                             {"attributes", Json::object()}});
        QVERIFY2(created.status == 200, created.body.constData());
        const qint64 id = created.json().at("id").get<qint64>();
        const auto stored = [this, id] {
            for (const auto& g : api_->get(QStringLiteral("/api/geofences")).json())
                if (g.at("id") == id) return g;
            return Json();
        };
        backToList();
        await(store()->fetchGeofences());
        frame();
        Json body;
        // Opens the editor on `name`, renames it, puts the description in and saves; `body` is
        // the update's.
        const auto saveWith = [&](const QString& name, const QString& description) {
            // The card may lie below the list's fold: brought into view first.
            QQuickItem* card = nullptr;
            QTRY_VERIFY((card = cardNamed(name)));
            QQuickItem* list = card->parentItem() ? card->parentItem()->parentItem() : nullptr;
            if (list && list->inherits("QQuickListView"))
                QMetaObject::invokeMethod(list, "positionViewAtEnd");
            frame();
            openEditor(name);
            QTRY_VERIFY(item("descriptionField"));
            typeName(name + QStringLiteral(" norte"));
            item("descriptionField")->setProperty("text", description);
            forgetRequests();
            save();
            QTRY_VERIFY2(
                h_->navigator->stack().last() == QStringLiteral("/geofences"),
                qPrintable(h_->allToasts().join(" / ") + " | " + h_->navigator->stack().join(",") +
                           " | " + QString::number(state() ? state()->canSave() : -1)));
            frame();
            const Json sent = requests(QStringLiteral("/api/geofences/%1").arg(id));
            QCOMPARE(sent.size(), std::size_t(1));
            body = Json::parse(sent[0].at("body").get<std::string>());
        };

        saveWith(QStringLiteral("Patio de otro cliente"), QStringLiteral("Andén 3"));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(QString::fromStdString(body.at("area").get<std::string>()), area);
        QCOMPARE(QString::fromStdString(body.at("description").get<std::string>()),
                 QStringLiteral("Andén 3"));
        QCOMPARE(QString::fromStdString(stored().at("area").get<std::string>()), area);
        QCOMPARE(QString::fromStdString(stored().at("description").get<std::string>()),
                 QStringLiteral("Andén 3"));

        saveWith(QStringLiteral("Patio de otro cliente norte"), QString());
        if (QTest::currentTestFailed()) return;
        QCOMPARE(QString::fromStdString(body.at("area").get<std::string>()), area);
        QCOMPARE(body.at("description"), Json(""));
        QCOMPARE(stored().at("description"), Json(""));
        QCOMPARE(QString::fromStdString(stored().at("name").get<std::string>()),
                 QStringLiteral("Patio de otro cliente norte norte"));
    }
};

VELMO_TEST_MAIN(TestGeofenceScreens)
#include "tst_geofence_screens.moc"
