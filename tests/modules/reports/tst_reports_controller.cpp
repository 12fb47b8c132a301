// The report requests against an in-test server (real HTTP on 127.0.0.1, the real keyring),
// the replay on the manual clock, the report form's period and the lifetimes of the reports'
// registrations. The zone is two hours ahead of UTC (TZ=Etc/GMT-2, set by CMake).
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>
#include <ctime>

#include "core/config/app_config.h"
#include "core/services/api_service.h"
#include "core/services/secure_store.h"
#include "core/services/storage_service.h"
#include "data/models/socket_model.h"
#include "data/repositories/devices_repository.h"
#include "data/utils/dates_utils.h"
#include "modules/devices/controllers/devices_controller.h"
#include "modules/reports/bindings/reports_binding.h"
#include "modules/reports/controllers/calendar_cursor.h"
#include "modules/reports/controllers/dates_form_controller.h"
#include "modules/reports/controllers/replay_controller.h"
#include "modules/reports/controllers/reports_controller.h"
#include "report_server.h"
#include "session_harness.h"
#include "store_fixture.h"
#include "test_program.h"

using namespace std::chrono_literals;

namespace {

QString storeName() {
    static int n = 0;
    return QStringLiteral("velmo-reports-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

QDateTime local(int y, int m, int d, int h, int min, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

// Runs `work` with the process's local zone set to the POSIX rule `zone`, then restores the
// zone the test runs in.
template <class Work>
auto inZone(const QByteArray& zone, Work work) {
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    auto result = work();
    qputenv("TZ", before);
    tzset();
    return result;
}

// The application's services, the device store and the reports' registrations over the
// report server, on a manual clock.
struct Session {
    ReportServer server;
    SessionHarness h{server.base(), storeName()};
    std::shared_ptr<DevicesController> devices;

    Session() {
        auto& c = h.container;
        c.lazyPut<ApiService>(
            [&c] {
                return std::make_shared<ApiService>(c, c.find<Scheduler>(),
                                                    c.find<AppConfig>()->value("API_URL"));
            },
            true);
        c.lazyPut<StorageService>(
            [&c] { return std::make_shared<StorageService>(c.find<SecureStore>()); }, true);
        c.lazyPut<DevicesRepository>(
            [&c] { return std::make_shared<DevicesRepository>(c.find<ApiService>()); }, true);
        devices = c.putInstance<DevicesController>(
            [&c] { return std::make_shared<DevicesController>(c); }, true);
        ReportsBinding().dependencies(c);
        c.setCurrentRoute(12);
    }

    std::shared_ptr<ReportsController> reports() { return h.container.find<ReportsController>(); }

    void select(qint64 id) {
        auto message = SocketModel::fromText(StoreFixture::deviceMessage(id, "Camión", {}));
        devices->updateDevices(std::move(*message.devices));
        // Only a device with a position can be selected.
        auto fix = SocketModel::fromText(StoreFixture::positionMessage(900 + id, id, "{}"));
        devices->updatePositions(std::move(*fix.positions));
        devices->selectDeviceById(id);
    }

    // Waits for every request of the controller to end.
    bool settled() {
        auto r = reports();
        return QTest::qWaitFor([&] { return !r->isLoading(); }, 10000);
    }

    // A route of n positions, one a second from 10:00:00Z, each with its course.
    void route(const QList<double>& courses) {
        QByteArrayList items;
        for (int i = 0; i < courses.size(); ++i)
            items << ReportServer::position(
                100 + i, QStringLiteral("2024-05-01T10:00:%1.000Z").arg(i, 2, 10, QChar(u'0')),
                19.4 + i * 0.001, -99.1, courses[i]);
        server.bodies["/api/reports/route"] = "[" + items.join(',') + "]";
    }

    // "name=value" pairs of the latest request to a path, decoded, in order.
    QList<QPair<QString, QString>> query(const QString& path) const {
        for (auto it = server.seen.crbegin(); it != server.seen.crend(); ++it)
            if (it->path == path) return QUrlQuery(it->query).queryItems(QUrl::FullyDecoded);
        return {};
    }
};

const QByteArray kStop = R"({"deviceId":1,"deviceName":"Camión","distance":0.0,
    "averageSpeed":0.0,"maxSpeed":0.0,"spentFuel":0.0,"startOdometer":1500.0,
    "endOdometer":1500.0,"startTime":"2024-05-01T10:00:00Z","endTime":"2024-05-01T10:30:00Z",
    "positionId":7,"latitude":19.4,"longitude":-99.1,"address":null,"duration":1800000,
    "engineHours":0})";

const QByteArray kTrip = R"({"deviceId":1,"deviceName":"Camión","distance":1500,
    "averageSpeed":40.0,"maxSpeed":80.0,"spentFuel":0.0,"startOdometer":1.0,"endOdometer":2.0,
    "startTime":"2024-05-01T09:00:00.250Z","endTime":"2024-05-01T10:15:42.789Z",
    "startPositionId":1,"endPositionId":2,"startLat":19.4,"startLon":-99.1,"endLat":19.5,
    "endLon":-99.2,"startAddress":null,"endAddress":null,"duration":4542539.0,
    "driverUniqueId":null,"driverName":null})";

}  // namespace

class TestReportsController : public QObject {
    Q_OBJECT

    std::shared_ptr<ManualScheduler> clock_;

    // The form as its route starts it, on a clock standing at `now`.
    std::shared_ptr<DatesFormController> startedForm(const QDateTime& now) {
        clock_ = std::make_shared<ManualScheduler>(now);
        auto form = std::make_shared<DatesFormController>(clock_);
        form->start();
        return form;
    }

private slots:
    // The period goes out in UTC without the fraction, the parameters in the order deviceId,
    // from, to; a trip's route asks for the trip's own times; a position is asked for by id in
    // the path.
    void requestTexts() {
        Session s;
        s.select(1);
        auto r = s.reports();
        r->fetchTrips(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(r->isLoading());
        s.server.bodies["/api/reports/trips"] = "[" + kTrip + "]";
        QVERIFY(s.settled());
        using Q = QList<QPair<QString, QString>>;
        QCOMPARE(s.query("/api/reports/trips"), (Q{{"deviceId", "1"},
                                                   {"from", "2024-04-30T22:00:00Z"},
                                                   {"to", "2024-05-01T21:59:00Z"}}));

        s.server.bodies["/api/reports/trips"] = "[" + kTrip + "]";
        r->fetchTrips(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        QCOMPARE(r->tripCount(), 1);
        QVERIFY(r->replayTrip(0));
        QVERIFY(s.settled());
        QCOMPARE(s.query("/api/reports/route"), (Q{{"deviceId", "1"},
                                                   {"from", "2024-05-01T09:00:00Z"},
                                                   {"to", "2024-05-01T10:15:42Z"}}));

        s.server.bodies["/api/positions"] =
            "[" + ReportServer::position(123, "2024-05-01T10:00:00Z", 19.4, -99.1) + "]";
        r->fetchPosition(123);
        QVERIFY(!r->hasPosition());
        QVERIFY(s.settled());
        QCOMPARE(s.server.seen.last().path, QStringLiteral("/api/positions"));
        QCOMPARE(s.server.seen.last().query, QStringLiteral("id=123"));
        QVERIFY(r->hasPosition());
        QCOMPARE(r->positionCoordinate(), QGeoCoordinate(19.4, -99.1));
        QVERIFY(s.h.allToasts().isEmpty());
    }

    // A refused report keeps the earlier list and says so once; an empty array is an empty
    // list, not an error; an unreadable element is left out, named on the console, and the
    // others are shown.
    void failuresKeepTheEarlierList() {
        Session s;
        auto r = s.reports();
        s.server.bodies["/api/reports/stops"] = "[" + kStop + "," + kStop + "]";
        r->fetchStops(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        QCOMPARE(r->stopCount(), 2);

        s.server.statuses["/api/reports/stops"] = 401;
        r->fetchStops(1, local(2024, 5, 2, 0, 0), local(2024, 5, 2, 23, 59));
        QVERIFY(s.settled());
        QCOMPARE(r->stopCount(), 2);
        QCOMPARE(s.h.allToasts(), QStringList{"Error: No se pudieron obtener las paradas"});

        // A duration written with a fraction: the stop record refuses it, the other shows.
        s.server.statuses.remove("/api/reports/stops");
        QByteArray bad = kStop;
        bad.replace("\"duration\":1800000", "\"duration\":1800000.0");
        s.server.bodies["/api/reports/stops"] = "[" + kStop + "," + bad + "]";
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^/api/reports/stops: se omite el elemento 1: "
                                                "duration: expected an integer"));
        r->fetchStops(1, local(2024, 5, 2, 0, 0), local(2024, 5, 2, 23, 59));
        QVERIFY(s.settled());
        QCOMPARE(r->stopCount(), 1);
        QCOMPARE(s.h.allToasts().size(), 1);

        s.server.bodies["/api/reports/stops"] = "[]";
        s.server.bodies["/api/positions"] = "[]";
        r->fetchStops(1, local(2024, 5, 3, 0, 0), local(2024, 5, 3, 23, 59));
        r->fetchPosition(5);
        QVERIFY(s.settled());
        QCOMPARE(r->stopCount(), 0);
        QVERIFY(!r->hasPosition());
        QCOMPARE(s.h.allToasts().size(), 1);
        // An event without a position (id 0) asks for none.
        const auto asked = s.server.seen.size();
        r->fetchPosition(0);
        QVERIFY(!r->isLoading() && !r->hasPosition());
        QCOMPARE(s.server.seen.size(), asked);
    }

    // The flag stays up while any request runs; a request that ends after the controller was
    // closed changes nothing.
    void loadingCountsAndClosing() {
        Session s;
        auto r = s.reports();
        QSignalSpy loading(r.get(), &ReportsController::isLoadingChanged);
        s.server.hold = true;
        s.server.bodies["/api/reports/trips"] = "[" + kTrip + "]";
        s.server.bodies["/api/reports/stops"] = "[" + kStop + "]";
        r->fetchTrips(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        r->fetchStops(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QTRY_COMPARE(s.server.heldCount(), 2);
        s.server.release("/api/reports/stops");
        QTRY_COMPARE(r->stopCount(), 1);
        QVERIFY(r->isLoading());
        s.server.release();
        QVERIFY(s.settled());
        QCOMPARE(r->tripCount(), 1);
        QCOMPARE(loading.size(), 2);  // up once, down once

        s.server.statuses["/api/reports/trips"] = 500;
        r->fetchTrips(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        r->fetchStops(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QTRY_COMPARE(s.server.heldCount(), 2);
        s.h.container.removeRoute(12);  // "/reports" closes
        QVERIFY(r->isClosed());
        s.server.bodies["/api/reports/stops"] = "[]";
        s.server.release();
        QTRY_COMPARE(s.server.heldCount(), 0);
        QTest::qWait(50);  // the replies arrive and are dropped
        QCOMPARE(r->stopCount(), 1);
        QVERIFY(s.h.allToasts().isEmpty());
    }

    // The form's report buttons and a trip tap need a selected device.
    void noSelectedDevice() {
        Session s;
        auto r = s.reports();
        QVERIFY(!r->requestReport("trips", local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59)));
        QVERIFY(!r->isLoading());
        QCOMPARE(s.h.allToasts(), QStringList{"Error: Selecciona un dispositivo"});
        QVERIFY(s.server.seen.isEmpty());
        s.select(4);
        QVERIFY(r->requestReport("summarys", local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59)));
        QVERIFY(s.settled());
        QCOMPARE(s.server.seen.last().path, QStringLiteral("/api/reports/summary"));
        QCOMPARE(s.query("/api/reports/summary").first().second, QStringLiteral("4"));
    }

    // Play, steps at the ends, the slider's cut, the arrow's turn and the replay speeds.
    void replay() {
        Session s;
        s.route({0.0, 90.0, 180.0});
        auto r = s.reports();
        r->fetchPositions(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        s.h.container.setCurrentRoute(13);
        auto replay = s.h.container.find<ReplayController>();
        QCOMPARE(replay->lastIndex(), 2);
        QCOMPARE(replay->currentTimeText(), QStringLiteral("01-05-2024 12:00:00 PM"));

        replay->startReplay();
        QVERIFY(replay->isPlaying());
        s.h.advance(299ms);
        QCOMPARE(replay->currentIndex(), 0);
        s.h.advance(1ms);
        QCOMPARE(replay->currentIndex(), 1);
        QCOMPARE(replay->currentCourseDegrees(), 90.0);  // east
        s.h.advance(300ms);
        QCOMPARE(replay->currentIndex(), 2);
        QCOMPARE(replay->currentCourseDegrees(), 180.0);  // south
        s.h.advance(300ms);
        QCOMPARE(replay->currentIndex(), 0);
        QVERIFY(!replay->isPlaying());

        // Play at the last position: the first tick returns to the start and stops.
        replay->seekTo(99);
        QCOMPARE(replay->currentIndex(), 2);
        replay->next();
        QCOMPARE(replay->currentIndex(), 2);
        replay->startReplay();
        s.h.advance(300ms);
        QCOMPARE(replay->currentIndex(), 0);
        QVERIFY(!replay->isPlaying());
        replay->previous();
        QCOMPARE(replay->currentIndex(), 0);
        replay->seekTo(-3);
        QCOMPARE(replay->currentIndex(), 0);

        // Speeds shorten the step; pause keeps the place.
        replay->setSpeed(5);
        replay->startReplay();
        s.h.advance(60ms);
        QCOMPARE(replay->currentIndex(), 1);
        replay->setSpeed(20);
        s.h.advance(15ms);
        QCOMPARE(replay->currentIndex(), 2);
        replay->pauseReplay();
        s.h.advance(1s);
        QCOMPARE(replay->currentIndex(), 2);
        QVERIFY(!replay->follow());
    }

    void sliderCutsTowardZero() {
        Session s;
        s.route({0, 0, 0, 0, 0, 0});
        auto r = s.reports();
        r->fetchPositions(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        auto replay = s.h.container.find<ReplayController>();
        replay->seekToValue(4.9);
        QCOMPARE(replay->currentIndex(), 4);
        QCOMPARE(replay->panel()->hasPosition(), true);
        QCOMPARE(replay->panel()->hasDevice(), false);
    }

    // Leaving the route screen while playing ends the timer; the next visit makes a new
    // replay at the first position, not playing. The form's controllers go with "/reports".
    void lifetimes() {
        Session s;
        s.route({0, 0, 0});
        auto r = s.reports();
        r->fetchPositions(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        s.h.container.setCurrentRoute(13);
        auto first = s.h.container.find<ReplayController>();
        first->startReplay();
        s.h.advance(300ms);
        QCOMPARE(first->currentIndex(), 1);
        const auto pending = s.h.scheduler->pendingCount();
        s.h.container.removeRoute(13);
        QVERIFY(first->isClosed());
        QVERIFY(!first->isPlaying());
        QCOMPARE(s.h.scheduler->pendingCount(), pending - 1);
        s.h.advance(1s);
        QCOMPARE(first->currentIndex(), 1);

        s.h.container.setCurrentRoute(14);
        auto second = s.h.container.find<ReplayController>();
        QVERIFY(second != first);
        QCOMPARE(second->currentIndex(), 0);
        QVERIFY(!second->isPlaying());
        QCOMPARE(s.h.container.find<ReportsController>(), r);

        s.h.container.removeRoute(12);
        QVERIFY(r->isClosed());
        s.h.container.removeRoute(14);
        ReportsBinding().dependencies(s.h.container);
        s.h.container.setCurrentRoute(15);
        QVERIFY(s.h.container.find<ReportsController>() != r);
        QCOMPARE(s.h.container.find<ReportsController>()->positionCount(), 0);
    }

    // The period of the form: "Hoy" on opening, "Ayer" just after midnight (the day of the
    // instant 24 hours earlier), a picked start keeps the chip.
    void formPeriod_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("hoy at 10:00") << local(2024, 3, 1, 10, 0) << "hoy"
                                      << "01-03-2024 12:00 AM"
                                      << "01-03-2024 11:59 PM";
        QTest::newRow("ayer at 00:30") << local(2024, 3, 1, 0, 30) << "ayer"
                                       << "29-02-2024 12:00 AM"
                                       << "29-02-2024 11:59 PM";
        QTest::newRow("hoy at 23:59:59") << local(2024, 12, 31, 23, 59, 59) << "hoy"
                                         << "31-12-2024 12:00 AM"
                                         << "31-12-2024 11:59 PM";
    }
    void formPeriod() {
        QFETCH(QDateTime, now);
        QFETCH(QString, choice);
        QFETCH(QString, start);
        QFETCH(QString, end);
        auto form = startedForm(now);
        QCOMPARE(form->quickSelectName(), QStringLiteral("hoy"));
        form->applyQuickChoice(choice);
        QCOMPARE(form->startText(), start);
        QCOMPARE(form->endText(), end);
        QCOMPARE(form->quickSelectName(), choice);
        QCOMPARE(form->fullEndDateTime().time(), QTime(23, 59));
    }

    // The chips and a picked time in zones whose clocks move: "Ayer" is the calendar day
    // before today (not the day of the instant 24 hours ago), and a bound in a local hour the
    // zone skips moves forward to the first instant that exists. POSIX rules, so that no row
    // depends on the zone database.
    void formPeriodAcrossClockChanges_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const QByteArray santiago = "<-04>4<-03>,M9.1.6/24,M4.1.6/24";  // America/Santiago
        const QByteArray newYork = "EST5EDT,M3.2.0,M11.1.0";            // America/New_York
        const QByteArray madrid = "CET-1CEST,M3.5.0,M10.5.0/3";         // Europe/Madrid
        const auto at = [](int y, int mo, int d, int h, int mi) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
        };
        // 8 September 2024 has no midnight in Santiago: the day starts at 01:00 (-03).
        QTest::newRow("Santiago, hoy on the day without midnight")
            << santiago << at(2024, 9, 8, 13, 0) << "hoy"
            << "2024-09-08T04:00:00Z"
            << "2024-09-09T02:59:00Z";
        QTest::newRow("Santiago, ayer the day after") << santiago << at(2024, 9, 9, 11, 0) << "ayer"
                                                      << "2024-09-08T04:00:00Z"
                                                      << "2024-09-09T02:59:00Z";
        // 10 March 2024 had 23 hours in New York; at 00:30 the next day, 24 hours ago was the
        // 9th.
        QTest::newRow("New York, ayer after a 23-hour day")
            << newYork << at(2024, 3, 11, 4, 30) << "ayer"
            << "2024-03-10T05:00:00Z"
            << "2024-03-11T03:59:00Z";
        QTest::newRow("Madrid, ayer after a 23-hour day")
            << madrid << at(2024, 3, 31, 22, 30) << "ayer"
            << "2024-03-30T23:00:00Z"
            << "2024-03-31T21:59:00Z";
        // 27 October 2024 had 25 hours in Madrid; at 23:30 that day, 24 hours ago was the 27th.
        QTest::newRow("Madrid, ayer late on a 25-hour day")
            << madrid << at(2024, 10, 27, 22, 30) << "ayer"
            << "2024-10-25T22:00:00Z"
            << "2024-10-26T21:59:00Z";
        QTest::newRow("Madrid, hoy at 23:30") << madrid << at(2024, 6, 1, 21, 30) << "hoy"
                                              << "2024-05-31T22:00:00Z"
                                              << "2024-06-01T21:59:00Z";
    }
    void formPeriodAcrossClockChanges() {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, now);
        QFETCH(QString, choice);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QStringList sent = inZone(zone, [&] {
            auto form = startedForm(now);
            form->applyQuickChoice(choice);
            return QStringList{formatDateForIso8601(form->fullStartDateTime()),
                               formatDateForIso8601(form->fullEndDateTime())};
        });
        QCOMPARE(sent, (QStringList{from, to}));
    }

    // A picked time the zone skips (02:30 on the day New York moves to summer time) is sent as
    // the first instant after the gap; a period that is no instant at all is never sent.
    void pickedTimesInAGapAndInvalidPeriods() {
        const QString sent = inZone("EST5EDT,M3.2.0,M11.1.0", [&] {
            auto form = startedForm(QDateTime(QDate(2024, 3, 10), QTime(15, 0), Qt::UTC));
            form->pickStart("2024-03-10", 2, 30);
            return formatDateForIso8601(form->fullStartDateTime());
        });
        QCOMPARE(sent, QStringLiteral("2024-03-10T07:00:00Z"));

        Session s;
        s.select(1);
        QVERIFY(!s.reports()->requestReport("events", QDateTime(), local(2024, 5, 1, 0, 0)));
        QVERIFY(s.query("/api/reports/events").isEmpty());
        QVERIFY(!s.reports()->isLoading());
        QCOMPARE(s.h.allToasts(), QStringList{"Error: Fecha no válida"});
    }

    void pickedStartKeepsTheChip() {
        auto form = startedForm(local(2024, 3, 1, 10, 0));
        QSignalSpy chip(form.get(), &DatesFormController::quickSelectChanged);
        form->pickStart("2024-03-03", 14, 5);
        QCOMPARE(form->startText(), QStringLiteral("03-03-2024 02:05 PM"));
        QCOMPARE(form->endText(), QStringLiteral("01-03-2024 11:59 PM"));
        QCOMPARE(form->quickSelect(), DatesFormController::DateQuickSelect::hoy);
        QCOMPARE(chip.size(), 0);
        // An end before the start is sent unchanged.
        Session s;
        s.select(1);
        QVERIFY(s.reports()->requestReport("events", form->fullStartDateTime(),
                                           form->fullEndDateTime()));
        QVERIFY(s.settled());
        QCOMPARE(s.query("/api/reports/events").at(1).second,
                 QStringLiteral("2024-03-03T12:05:00Z"));
        QCOMPARE(s.query("/api/reports/events").at(2).second,
                 QStringLiteral("2024-03-01T21:59:00Z"));
    }

    // Saving a list writes the file and says so; a folder that does not exist says why.
    void exportOutcome() {
        Session s;
        auto r = s.reports();
        s.server.bodies["/api/reports/trips"] = "[" + kTrip + "]";
        r->fetchTrips(1, local(2024, 5, 1, 0, 0), local(2024, 5, 1, 23, 59));
        QVERIFY(s.settled());
        QTemporaryDir dir;
        QVERIFY(r->exportReport("trips", QUrl::fromLocalFile(dir.filePath("viajes.csv"))));
        QFile file(dir.filePath("viajes.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), 2);
        QVERIFY(!r->exportReport("route", QUrl::fromLocalFile(dir.filePath("no/ruta.gpx"))));
        const QStringList toasts = s.h.allToasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts[0], QStringLiteral("Éxito: Archivo guardado"));
        QVERIFY(toasts[1].startsWith(QStringLiteral("Error: No se pudo guardar el archivo: ")));
    }

    // The date picker stays within 2000-01-01 .. 2100-01-01 and moves by day, week and month.
    void calendarCursor() {
        CalendarCursor c;
        c.select(QDate(2024, 3, 1));
        QCOMPARE(c.monthTitle(), QStringLiteral("marzo de 2024"));
        c.moveDays(-1);
        QCOMPARE(c.selectedDate(), QDate(2024, 2, 29));
        QCOMPARE(c.month(), 1);
        c.moveMonths(1);
        QCOMPARE(c.selectedDate(), QDate(2024, 3, 29));
        c.select(QDate(1999, 12, 31));
        QCOMPARE(c.selectedDate(), QDate(2000, 1, 1));
        c.moveDays(-7);
        QCOMPARE(c.selectedDate(), QDate(2000, 1, 1));
        c.select(QDate(2100, 1, 5));
        QCOMPARE(c.selectedDate(), QDate(2100, 1, 1));
        QVERIFY(!c.selectable(QDate(2100, 1, 2)));
        QCOMPARE(c.selectedIso(), QStringLiteral("2100-01-01"));
        QCOMPARE(c.dayName(7), QStringLiteral("dom"));
    }
};

VELMO_TEST_MAIN(TestReportsController)
#include "tst_reports_controller.moc"
