// The reports end to end against fleetsim, on the real screens in an offscreen window: from the
// selected device's options to the form, "Ruta" draws the route and plays it; back on the form,
// "Viajes" lists the trips and a tap on one replays that trip's route; a phone app's route
// draws too.
#include <QDBusConnection>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "core/services/secure_store.h"
#include "fleetsim_process.h"
#include "map/map_point_item.h"
#include "map/map_polyline.h"
#include "modules/auth/controllers/auth_controller.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/home/controllers/home_ui_controller.h"
#include "modules/reports/controllers/dates_form_controller.h"
#include "modules/reports/controllers/replay_controller.h"
#include "modules/reports/controllers/reports_controller.h"
#include "quick_helpers.h"
#include "session_harness.h"
#include "test_program.h"

using namespace std::chrono_literals;

class TestReportsE2e : public QObject {
    Q_OBJECT

    std::unique_ptr<FleetsimProcess> server_;
    // Declared after server_, so it is destroyed first, and null for as long as initTestCase() has
    // not built it.
    std::unique_ptr<SessionHarness> h_;

    QQuickItem* root() { return h_->window->contentItem(); }
    std::shared_ptr<ReportsController> reports() { return h_->container.find<ReportsController>(); }

    void frame() {
        h_->frame();
        QCoreApplication::processEvents();
    }

    // Clicks the middle of an item, as a user would.
    void click(QQuickItem* item) {
        // On a null item the failure is recorded and no click is sent, but the return leaves only
        // this helper: the calling test goes on to its next line.
        QVERIFY(item);
        QTest::mouseClick(h_->window.get(), Qt::LeftButton, {}, centreOf(item));
    }

    // Yesterday, by the real calendar (fleetsim's history is the real past), as the period.
    void pickYesterday() {
        auto form = h_->container.find<DatesFormController>();
        const QString day = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        // The period covers the whole day, 00:00 to 23:59. On 1 March 2024 the day passed is
        // "2024-02-29".
        form->pickStart(day, 0, 0);
        form->pickEnd(day, 23, 59);
        frame();
    }

private slots:
    void initTestCase() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs scripts/test's D-Bus session");
        server_ = std::make_unique<FleetsimProcess>(QStringList{"--devices", "30"});
        QVERIFY2(server_->start(), qPrintable(server_->errorString()));
        h_ = std::make_unique<SessionHarness>(
            server_->baseUrl().toString(QUrl::StripTrailingSlash),
            QStringLiteral("velmo-reports-%1").arg(QCoreApplication::applicationPid()), true);
        QVERIFY(QTest::qWaitForWindowExposed(h_->window.get()));
        h_->start();
        h_->navigator->offAllNamed("/login");
        h_->frame();
        auto auth = h_->container.find<AuthController>();
        auth->startLogin(server_->account().email, server_->account().password);
        QTRY_VERIFY_WITH_TIMEOUT(h_->navigator->currentRoute() == "/home", 15000);
        frame();
        // A vehicle that drives: the trucks and cars come after the twenty categories.
        auto store = h_->container.find<DevicesController>();
        QTRY_VERIFY_WITH_TIMEOUT(store->getPosition(25) != nullptr, 10000);
        // The rest of the load too: its end would fit the fleet again in the middle of the
        // flight to the device.
        QTRY_VERIFY_WITH_TIMEOUT(!store->positionsLoading(), 15000);
        // Selecting flies the home map's camera to the device first.
        QQuickItem* map = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((map = findVisibleItem(root(), "homeMap")), 10000);
        QTRY_VERIFY(map->property("ready").toBool());
        h_->advance(5ms);
        frame();
        store->selectDeviceById(25);
        h_->advance(1100ms);
        frame();
        QTRY_VERIFY(store->hasSelection());
    }

    void cleanupTestCase() {
        // Blocks until the stored entries are gone. It has to come before the reset, because the
        // store is reached through the harness.
        if (h_) QCoro::waitFor(h_->store->deleteAll());
        h_.reset();
    }

    void optionsOpenTheFormAndTheRouteDrawsAndPlays() {
        // The console's panel of the selected unit holds its actions.
        frame();
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = findVisibleItem(root(), "unitReports")));
        click(entry);
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/reports"));
        frame();
        // With the keyboard: the date picker opens at today (the day before is picked), then the
        // time picker at the current time (an hour later is picked). The chip stays.
        QQuickItem* startField = nullptr;
        QTRY_VERIFY((startField = findVisibleItem(root(), "startField")));
        QObject* datePicker = startField->findChild<QObject*>("datePicker");
        QObject* timePicker = startField->findChild<QObject*>("timePicker");
        QVERIFY(datePicker && timePicker);
        startField->forceActiveFocus();
        QVERIFY(startField->hasActiveFocus());
        QTest::keyClick(h_->window.get(), Qt::Key_Space);
        QTRY_VERIFY(datePicker->property("opened").toBool());
        QTest::keyClick(h_->window.get(), Qt::Key_Left);
        QTest::keyClick(h_->window.get(), Qt::Key_Return);
        QTRY_VERIFY(timePicker->property("opened").toBool());
        QTest::keyClick(h_->window.get(), Qt::Key_Up);
        QTest::keyClick(h_->window.get(), Qt::Key_Return);
        auto form = h_->container.find<DatesFormController>();
        const QDateTime now = h_->scheduler->now().toLocalTime();
        // The hour box stops at 23: at 23:xx an hour later stays 23.
        const QDateTime expected(now.date().addDays(-1),
                                 QTime(qMin(now.time().hour() + 1, 23), now.time().minute()));
        QTRY_COMPARE(form->fullStartDateTime(), expected);
        QTRY_VERIFY(!timePicker->property("visible").toBool());  // its exit transition ends
        QCOMPARE(form->quickSelectName(), QStringLiteral("hoy"));
        QCOMPARE(findVisibleItem(startField, "fieldValue")->property("text").toString(),
                 form->startText());
        pickYesterday();

        QQuickItem* report = nullptr;
        QTRY_VERIFY((report = findVisibleItem(root(), "report_route")));
        click(report);
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/reports/route"));
        frame();
        QVERIFY(reports()->isLoading());
        QTRY_VERIFY(findVisibleItem(root(), "progress"));
        QTRY_VERIFY_WITH_TIMEOUT(!reports()->isLoading(), 15000);
        QVERIFY(reports()->positionCount() > 10);
        frame();
        QQuickItem* line = nullptr;
        QTRY_VERIFY((line = findVisibleItem(root(), "routeLine")));
        QVERIFY(line->property("path").value<QList<QGeoCoordinate>>().size() > 1);
        MapPointItem* arrow = nullptr;
        QTRY_VERIFY((arrow = qobject_cast<MapPointItem*>(findVisibleItem(root(), "replayArrow"))));
        const auto& route = reports()->positions();
        QCOMPARE(arrow->coordinate(), QGeoCoordinate(route[0].latitude, route[0].longitude));
        // The console's split: the controls and the values stand beside the map, not on it.
        QQuickItem* dock = findVisibleItem(root(), "replayDock");
        QQuickItem* routeMap = findVisibleItem(root(), "reportMap");
        QVERIFY(dock && routeMap);
        const QRectF mapRect = routeMap->mapRectToScene(routeMap->boundingRect());
        const QRectF dockRect = dock->mapRectToScene(dock->boundingRect());
        QCOMPARE(mapRect.right(), dockRect.left());
        for (const char* name : {"replayPanel", "replayPositionPanel", "routeSummary"}) {
            QQuickItem* item = findVisibleItem(root(), name);
            QVERIFY2(item, name);
            const QRectF r = item->mapRectToScene(item->boundingRect());
            QVERIFY2(r.left() >= dockRect.left() && r.right() <= dockRect.right() + 0.5, name);
        }

        auto replay = h_->container.find<ReplayController>();
        click(findVisibleItem(root(), "playButton"));
        QVERIFY(replay->isPlaying());
        h_->advance(300ms);
        frame();
        QCOMPARE(replay->currentIndex(), 1);
        QCOMPARE(arrow->coordinate(), QGeoCoordinate(route[1].latitude, route[1].longitude));
        QCOMPARE(arrow->rotation(), route[1].courseDegrees);
        QQuickItem* time = findVisibleItem(root(), "replayTime");
        QVERIFY(time);
        QCOMPARE(time->property("text").toString(), replay->currentTimeText());
    }

    void aTripReplaysItsRoute() {
        // Holding this pointer keeps the first replay's controller alive after its screen is left.
        // It can then still be asked whether it closed, and its address cannot be reused by the
        // new controller it is compared with below.
        auto replay = h_->container.find<ReplayController>();
        QVERIFY(h_->navigator->back());
        frame();
        frame();
        QVERIFY(replay->isClosed());
        QVERIFY(!replay->isPlaying());
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/reports"));

        QQuickItem* report = nullptr;
        QTRY_VERIFY((report = findVisibleItem(root(), "report_trips")));
        click(report);
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/reports/trips"));
        QTRY_VERIFY_WITH_TIMEOUT(!reports()->isLoading(), 15000);
        QVERIFY(reports()->tripCount() > 0);
        frame();
        QQuickItem* card = nullptr;
        QTRY_VERIFY((card = findVisibleItem(root(), "tripCard")));
        click(card);
        QCOMPARE(h_->navigator->currentRoute(), QStringLiteral("/reports/route"));
        QTRY_VERIFY_WITH_TIMEOUT(!reports()->isLoading(), 15000);
        // The card tapped is taken to be that of the first trip, so the route is held against the
        // first record.
        const TripModel& trip = reports()->tripList()->records().front();
        const auto& route = reports()->positions();
        QVERIFY(!route.empty());
        // A trip from 08:00:00 to 08:30:00 accepts fixes from 07:59:59 to 08:30:00. Only the ends
        // of the route are compared, which covers the points between them if they are in time
        // order.
        QVERIFY(route.front().fixTime >= trip.startTime.addSecs(-1));
        QVERIFY(route.back().fixTime <= trip.endTime);
        frame();
        auto fresh = h_->container.find<ReplayController>();
        // Each opening of the route screen gets its own controller. The earlier one had moved on
        // to index 1, this one starts at 0.
        QVERIFY(fresh != replay);
        QCOMPARE(fresh->currentIndex(), 0);
        QTRY_VERIFY(findVisibleItem(root(), "routeLine"));
    }

    // A phone app's route (battery level as a real, no ignition, no network) draws like a
    // vehicle tracker's.
    void aPhoneTrackersRouteDraws() {
        auto store = h_->container.find<DevicesController>();
        // One on line: it reported all of yesterday.
        qint64 phone = 0;
        for (const PositionModel& p : store->positions()) {
            const DeviceModel* device = store->getDeviceById(p.deviceId);
            if (p.protocol == QLatin1String("osmand") && device && device->status == Status::online)
                phone = p.deviceId;
        }
        QVERIFY(phone != 0);
        const QDate yesterday = QDate::currentDate().addDays(-1);
        const int toasts = int(h_->allToasts().size());
        reports()->fetchPositions(phone, QDateTime(yesterday, QTime(0, 0)),
                                  QDateTime(yesterday, QTime(23, 59)));
        QTRY_VERIFY_WITH_TIMEOUT(!reports()->isLoading(), 15000);
        QCOMPARE(int(h_->allToasts().size()), toasts);
        const auto& route = reports()->positions();
        QVERIFY(route.size() > 10);
        for (const PositionModel& p : route) {
            QCOMPARE(p.deviceId, phone);
            QVERIFY(p.attributes.batteryLevel.has_value());
        }
        frame();
        QQuickItem* line = nullptr;
        QTRY_VERIFY((line = findVisibleItem(root(), "routeLine")));
        QTRY_VERIFY(line->property("path").value<QList<QGeoCoordinate>>().size() > 1);
    }
};

VELMO_TEST_MAIN(TestReportsE2e)
#include "tst_reports_e2e.moc"
