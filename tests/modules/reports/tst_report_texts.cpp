// What the report screens show, through their list models (in a zone five hours behind UTC,
// TZ=Etc/GMT+5, set by CMake), and the files they save: GPX checked against the GPX 1.1
// schema by xmllint, CSV read back by Python's csv module.
#include <QAbstractItemModelTester>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "modules/reports/controllers/event_list_model.h"
#include "modules/reports/controllers/report_export.h"
#include "modules/reports/controllers/stop_list_model.h"
#include "modules/reports/controllers/summary_list_model.h"
#include "modules/reports/controllers/trip_list_model.h"
#include "test_program.h"

namespace {

using Json = nlohmann::ordered_json;

// The arguments are doubles, so distance and duration go in as JSON floating-point numbers. The
// times are fixed to test zone handling: the start is given in UTC and the end with a +01:00
// offset, so 20:00 there is 19:00 UTC.
Json trip(double distance, double duration, double averageSpeed, double startOdometer) {
    Json j = Json::parse(R"({"deviceId":1,"deviceName":"A","distance":0,"averageSpeed":0,
        "maxSpeed":99.95,"spentFuel":0,"startOdometer":0.0,"endOdometer":2000000.0,
        "startTime":"2024-03-05T19:04:09Z","endTime":"2024-03-05T20:00:00+01:00",
        "startPositionId":1,"endPositionId":2,"startLat":0,"startLon":0,"endLat":0,"endLon":0,
        "startAddress":null,"endAddress":null,"duration":0,"driverUniqueId":null,
        "driverName":null})");
    j["distance"] = distance;
    j["duration"] = duration;
    j["averageSpeed"] = averageSpeed;
    j["startOdometer"] = startOdometer;
    return j;
}

// Duration and engine hours are integers here, unlike in a trip, so the JSON holds no fraction;
// the stop record refuses a duration written as 1800000.0. Both are in milliseconds.
Json stop(qint64 duration, qint64 engineHours, double startOdometer) {
    Json j = Json::parse(R"({"deviceId":1,"deviceName":"A","distance":0.0,"averageSpeed":12.34,
        "maxSpeed":50.05,"spentFuel":3.456,"startOdometer":0.0,"endOdometer":1549.9,
        "startTime":"2024-03-05T05:00:00Z","endTime":"2024-03-05T17:30:00Z","positionId":7,
        "latitude":0,"longitude":0,"address":null,"duration":0,"engineHours":0})");
    j["duration"] = duration;
    j["engineHours"] = engineHours;
    j["startOdometer"] = startOdometer;
    return j;
}

// The period runs from 05:00 UTC on 1 May to 04:59 UTC on 2 May, which is one whole local day,
// 00:00 to 23:59, in a zone five hours behind.
Json summary(const std::string& name, qint64 engineHours) {
    Json j = Json::parse(R"({"deviceId":1,"deviceName":"","distance":12345.6,
        "averageSpeed":45.66,"maxSpeed":120,"spentFuel":0.0,"startOdometer":1500.0,
        "endOdometer":13845.6,"startTime":"2024-05-01T05:00:00Z","endTime":"2024-05-02T04:59:00Z",
        "startHours":0,"endHours":0,"engineHours":0})");
    j["deviceName"] = name;
    j["engineHours"] = engineHours;
    return j;
}

// Attributes default to an empty object, not null, so an alarm built without them tests the case
// where its kind is absent.
Json eventJson(const std::string& type, Json attributes = Json::object()) {
    return Json{{"id", 1},
                {"type", type},
                {"deviceId", 1},
                {"positionId", 5},
                {"eventTime", "2024-03-05T19:04:09Z"},
                {"attributes", attributes}};
}

// Builds a filled model the way a report reply would: JSON to records to replace(). Record appears
// only inside the body, so callers must name both template arguments. The testers go into the
// caller's vector because they have to outlive this call to keep watching the model.
template <class Model, class Record>
std::unique_ptr<Model> modelOf(std::initializer_list<Json> items,
                               std::vector<std::unique_ptr<QAbstractItemModelTester>>& testers) {
    auto model = std::make_unique<Model>();
    // The tester is attached while the model is still empty, so the signals of the replace() below
    // are checked too. In QtTest mode a broken model rule fails the running test.
    testers.push_back(std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest));
    std::vector<Record> records;
    for (const auto& item : items) records.push_back(Record::fromJson(item));
    model->replace(std::move(records));
    return model;
}

// The text of a row under a role name.
QString text(const QAbstractListModel& model, int row, const QByteArray& role) {
    // Looks the role number up backwards from its name, as QML would address it. A name the model
    // does not have gives key 0, which is Qt::DisplayRole, so a misspelt role shows up as a wrong
    // text and not as an error here.
    return model.data(model.index(row), model.roleNames().key(role)).toString();
}

}  // namespace

class TestReportTexts : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;

private slots:
    void cardTexts_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        auto trips = modelOf<TripListModel, TripModel>(
            {trip(12345.6, 3723000.4, 45.66, 1500.0), trip(1500, 360000000.0, 0, 0.0)}, testers_);
        QTest::newRow("trip distance") << text(*trips, 0, "distanceText") << "12.35 km";
        QTest::newRow("trip duration") << text(*trips, 0, "durationText") << "01:02:03";
        QTest::newRow("trip 100 hours") << text(*trips, 1, "durationText") << "100:00:00";
        // Report speeds come in knots and show in km/h: 45.66 kn is 84.56 km/h.
        QTest::newRow("trip average") << text(*trips, 0, "averageSpeedText") << "84.6 km/h";
        QTest::newRow("trip max") << text(*trips, 0, "maxSpeedText") << "185.1 km/h";
        QTest::newRow("trip odometer") << text(*trips, 0, "startOdometerText") << "1.50 km";
        QTest::newRow("trip end odometer") << text(*trips, 0, "endOdometerText") << "2000.00 km";
        QTest::newRow("trip start") << text(*trips, 0, "startText") << "05-03-2024 2:04 PM";
        QTest::newRow("trip end (offset)") << text(*trips, 0, "endText") << "05-03-2024 2:00 PM";

        auto stops = modelOf<StopListModel, StopModel>(
            {stop(59999, 5400000, 1500.0), stop(3723000, 0, 0.0), stop(0, 1, 0.0)}, testers_);
        QTest::newRow("stop duration") << text(*stops, 0, "durationText") << "0h 0m 59s";
        QTest::newRow("stop long duration") << text(*stops, 1, "durationText") << "1h 2m 3s";
        QTest::newRow("stop engine hours") << text(*stops, 0, "engineHoursText") << "1.50";
        QTest::newRow("stop 1 ms engine") << text(*stops, 2, "engineHoursText") << "0.00";
        QTest::newRow("stop odometer") << text(*stops, 0, "startOdometerText") << "1.5 km";
        QTest::newRow("stop end odometer") << text(*stops, 0, "endOdometerText") << "1.5 km";
        QTest::newRow("stop max") << text(*stops, 0, "maxSpeedText") << "92.7 km/h";
        QTest::newRow("stop average") << text(*stops, 0, "averageSpeedText") << "22.9 km/h";
        QTest::newRow("stop fuel") << text(*stops, 0, "spentFuelText") << "3.46 L";
        QTest::newRow("stop start") << text(*stops, 0, "startText") << "05-03-2024 12:00 AM";
        QTest::newRow("stop end") << text(*stops, 0, "endText") << "05-03-2024 12:30 PM";
        QTest::newRow("first stop") << text(*stops, 0, "title") << "Parada 1";
        QTest::newRow("third stop") << text(*stops, 2, "title") << "Parada 3";

        auto summarys =
            modelOf<SummaryListModel, SummaryModel>({summary("Grúa 7", 59999)}, testers_);
        QTest::newRow("summary start") << text(*summarys, 0, "startText") << "01/05/2024 12:00 AM";
        QTest::newRow("summary end") << text(*summarys, 0, "endText") << "01/05/2024 11:59 PM";
        QTest::newRow("summary engine") << text(*summarys, 0, "engineHoursText") << "0h 0m";
        QTest::newRow("summary odometer") << text(*summarys, 0, "startOdometerText") << "1.50 km";
        QTest::newRow("summary distance") << text(*summarys, 0, "distanceText") << "12.35 km";
        QTest::newRow("summary max") << text(*summarys, 0, "maxSpeedText") << "222.2 km/h";
        QTest::newRow("summary average") << text(*summarys, 0, "averageSpeedText") << "84.6 km/h";
        QTest::newRow("summary fuel") << text(*summarys, 0, "spentFuelText") << "0.00 L";
        QTest::newRow("summary name") << text(*summarys, 0, "deviceName") << "Grúa 7";

        auto events = modelOf<EventListModel, EventModel>(
            {eventJson("geofenceExit"), eventJson("alarm", {{"alarm", "sos"}}),
             eventJson("textMessage"), eventJson("ignitionOn"), eventJson("ignitionOff"),
             eventJson("deviceOnline"), eventJson("deviceOffline"), eventJson("alarm")},
            testers_);
        QTest::newRow("event text") << text(*events, 0, "title") << "Salida de geocerca";
        QTest::newRow("other colour") << text(*events, 0, "eventColor") << "#3F51B5";
        QTest::newRow("other icon") << text(*events, 0, "eventIcon") << "info_outline";
        QTest::newRow("other tint") << text(*events, 0, "eventTint") << "#333F51B5";
        QTest::newRow("event time") << text(*events, 0, "timeText") << "05-03-2024 2:04:09 PM";
        QTest::newRow("alarm title") << text(*events, 1, "title") << "Alarma - sos";
        QTest::newRow("alarm colour") << text(*events, 1, "eventColor") << "#F44336";
        QTest::newRow("alarm icon") << text(*events, 1, "eventIcon") << "warning";
        QTest::newRow("unknown type") << text(*events, 2, "title") << "textMessage";
        QTest::newRow("unknown colour") << text(*events, 2, "eventColor") << "#3F51B5";
        QTest::newRow("on colour") << text(*events, 3, "eventColor") << "#4CAF50";
        QTest::newRow("on icon") << text(*events, 3, "eventIcon") << "power";
        QTest::newRow("off colour") << text(*events, 4, "eventColor") << "#FF9800";
        QTest::newRow("off icon") << text(*events, 4, "eventIcon") << "power_off";
        QTest::newRow("online colour") << text(*events, 5, "eventColor") << "#2196F3";
        QTest::newRow("online icon") << text(*events, 5, "eventIcon") << "wifi";
        QTest::newRow("offline colour") << text(*events, 6, "eventColor") << "#9E9E9E";
        QTest::newRow("offline icon") << text(*events, 6, "eventIcon") << "wifi_off";
        QTest::newRow("alarm without kind") << text(*events, 7, "title") << "Alarma - desconocida";
    }
    void cardTexts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // A route file that the GPX 1.1 schema accepts; the schema refuses a point off the globe,
    // so the check is a real one.
    void gpxValidates() {
        if (QStandardPaths::findExecutable("xmllint").isEmpty())
            QSKIP("xmllint (libxml2-utils) is not installed");
        std::vector<PositionModel> route(3);
        route[0].latitude = 19.4326;
        route[0].longitude = -99.1332;
        route[0].altitude = 2240.5;
        // The 250 ms check that the fraction of a second reaches the file. The other two points
        // keep an invalid fixTime, and the document must validate with them as well.
        route[0].fixTime = QDateTime(QDate(2024, 3, 5), QTime(19, 4, 9, 250), Qt::UTC);
        route[1].latitude = -90.0;
        // The schema's longitude range includes -180 but excludes 180, so this value passes only
        // if it is written as the equal meridian.
        route[1].longitude = 180.0;  // the same meridian as -180
        // The schema's coordinates are XML decimals, which do not allow a form such as 1e-09.
        route[2].latitude = 1e-9;    // written without an exponent
        route[2].longitude = -0.0;
        // The name holds characters that are markup in XML; left unescaped, they would make the
        // document malformed and xmllint would reject it.
        const QByteArray gpx = routeGpx(route, QStringLiteral("Ruta <Norte> & \"Sur\""));
        QVERIFY(gpx.contains("version=\"1.1\""));
        QCOMPARE(gpx.count("<trkpt "), 3);
        QVERIFY(gpx.contains("<time>2024-03-05T19:04:09.250Z</time>"));

        QTemporaryDir dir;
        // Returns an empty string when xmllint exits with 0, otherwise what it printed to standard
        // error, so a failed comparison shows the schema's complaint.
        const auto validate = [&](const QByteArray& doc) {
            const QString path = dir.filePath("route.gpx");
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(doc);
            // Closing flushes the text to disk before the other process opens the path.
            file.close();
            QProcess lint;
            lint.start("xmllint",
                       {"--noout", "--schema",
                        VELMO_SOURCE_DIR "/tests/modules/reports/fixtures/gpx-1.1.xsd", path});
            lint.waitForFinished();
            return lint.exitCode() == 0 ? QString()
                                        : QString::fromUtf8(lint.readAllStandardError());
        };
        QCOMPARE(validate(gpx), QString());
        QByteArray off = gpx;
        // This relies on latitudes being written with seven decimals. If that format changes,
        // nothing is replaced, the document stays valid and the next check fails.
        off.replace("lat=\"-90.0000000\"", "lat=\"-91.0000000\"");
        QVERIFY(!validate(off).isEmpty());
    }

    // Commas, quotes, line breaks and accents survive a standard CSV reader; the file is UTF-8
    // with one header row.
    void csvRoundTrip() {
        if (QStandardPaths::findExecutable("python3").isEmpty()) QSKIP("python3 is not installed");
        auto summarys = modelOf<SummaryListModel, SummaryModel>(
            {summary("Camión \"Norte\", 3", 0), summary("Grúa, ñandú\nlínea 2", 0),
             summary("plain", 0)},
            testers_);
        QList<QStringList> rows;
        for (int r = 0; r < summarys->rowCount(); ++r) rows << summarys->texts(r);
        const QByteArray csv = csvText(summarys->labels(), rows);
        QVERIFY(csv.startsWith("Dispositivo,Inicio,Fin,Distancia,Odómetro inicial"));

        QProcess python;
        // splitlines(True) keeps the line ends, so the reader can rebuild a quoted field that
        // spans two lines. json.dumps escapes non-ASCII characters by default, so the reply does
        // not depend on Python's output encoding.
        python.start("python3", {"-c",
                                 "import csv, json, sys\n"
                                 "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                 "rows = list(csv.reader(text.splitlines(True)))\n"
                                 "sys.stdout.write(json.dumps(rows))\n"});
        python.write(csv);
        // Python's read() returns only at end of input, so without this the script would wait
        // until waitForFinished() timed out.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished());
        const Json parsed = Json::parse(python.readAllStandardOutput().toStdString());
        // One header and three records: the line break inside the second name must not add a row.
        QCOMPARE(int(parsed.size()), 4);
        QList<QStringList> expected = {summarys->labels()};
        expected << rows;
        for (int r = 0; r < 4; ++r) {
            QStringList row;
            for (const auto& field : parsed[std::size_t(r)])
                row << QString::fromStdString(field.get<std::string>());
            QCOMPARE(row, expected[r]);
        }
    }

    // A file is written whole or not at all; a path that cannot be written gives the reason.
    void atomicWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath("viajes.csv");
        // The result is empty on success and holds the reason on failure, hence the negation. The
        // second call shows that an existing file is replaced, not appended to.
        QVERIFY(!writeFileAtomically(path, "a,b\r\n"));
        QVERIFY(!writeFileAtomically(path, "c,d\r\n"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("c,d\r\n"));
        // The target must be the only file left in the folder, so a temporary file used for
        // writing may not remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"viajes.csv"});
        // The parent folder does not exist, and the call has to report that as an error instead of
        // creating it.
        const auto error = writeFileAtomically(dir.filePath("missing/viajes.csv"), "x");
        QVERIFY(error);
        QVERIFY(!error->isEmpty());
    }
};

VELMO_TEST_MAIN(TestReportTexts)
#include "tst_report_texts.moc"
