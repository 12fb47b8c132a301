/*
 * Checks the report side of fleetsim: how samples are cut into trips, stops and a summary, how
 * geofence texts are parsed and tested against a point, and how the report step option is read.
 * The calculator is fed hand-made samples, one letter a minute, so the expected figures can be
 * worked out on paper. One test instead samples a planned day from a generated car's timeline and
 * expects the calculator to find the plan's trips again.
 */
#include <QtTest>

#include "day_planner.h"
#include "device_timeline.h"
#include "fleet_generator.h"
#include "geofence_area.h"
#include "report_calculator.h"
#include "settings.h"
#include "test_program.h"

namespace {
constexpr std::int64_t kMinute = 60000;

// Samples one minute apart; "m" is a moving sample at 36 knots, "p" parked, "i" idle with
// the ignition on. The odometer follows the speed.
std::vector<DeviceSample> samplesOf(const std::string& pattern) {
    std::vector<DeviceSample> samples;
    double odometer = 1000.0;
    std::int64_t engine = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        DeviceSample sample;
        sample.ms = static_cast<std::int64_t>(i) * kMinute;
        sample.motion = pattern[i] == 'm';
        sample.ignition = pattern[i] != 'p';
        sample.speedKnots = sample.motion ? 36.0 : 0.0;
        // What the previous sample was doing fills the minute up to this one, so a minute of
        // driving adds 36 * 1852 / 60 = 1111.2 m to the sample after it. In "pimmmip" the samples
        // at minutes 3, 4 and 5 gain that much, and the first standing sample carries the full
        // 3333.6 m of the trip.
        if (i > 0 && pattern[i - 1] == 'm') {
            odometer += 36.0 * 1852.0 / 60.0;
        }
        // Engine time counts idling too: in "pimmmip" it runs from minute 1 to minute 6 and ends
        // at five minutes, three of them driving.
        if (i > 0 && pattern[i - 1] != 'p') {
            engine += kMinute;
        }
        sample.odometer = odometer;
        sample.engineMs = engine;
        samples.push_back(sample);
    }
    return samples;
}
}  // namespace

// A slot ending in _data fills the table for the slot of the same name, and QtTest runs that slot
// once per row.
class TestFleetsimReports : public QObject {
    Q_OBJECT

private slots:
    void tripsAndStopsFollowMotion_data();
    void tripsAndStopsFollowMotion();
    void tripFiguresAreInReportUnits();
    void summaryCoversThePeriod();
    void timelineTripsMatchThePlannedDay();
    void geofenceAreas_data();
    void geofenceAreas();
    void reportStepFlag();
};

// --report-step-seconds spaces the report positions, moving and parked alike (1 gives a day of
// one-second positions for the route benchmark); out of range is refused.
void TestFleetsimReports::reportStepFlag() {
    QString error;
    bool help = false;
    const QStringList account{"--account", "a@b.c:pw"};
    const auto defaults = Settings::parse(account, {}, error, help);
    QVERIFY(defaults);
    QCOMPARE(defaults->movingStepSeconds, 30);
    QCOMPARE(defaults->parkedStepSeconds, 300);
    const auto everySecond =
        Settings::parse(account + QStringList{"--report-step-seconds", "1"}, {}, error, help);
    QVERIFY(everySecond);
    QCOMPARE(everySecond->movingStepSeconds, 1);
    QCOMPARE(everySecond->parkedStepSeconds, 1);
    QVERIFY(!Settings::parse(account + QStringList{"--report-step-seconds", "0"}, {}, error, help));
    QVERIFY(error.contains("report-step-seconds"));
}

void TestFleetsimReports::tripsAndStopsFollowMotion_data() {
    QTest::addColumn<QString>("pattern");
    // Each trip and stop as "start-end" minutes.
    QTest::addColumn<QStringList>("trips");
    QTest::addColumn<QStringList>("stops");
    // A span ends at the sample where the motion changes, so neighbours share a minute: in
    // "ppimmmipp" the first stop is 0-3 and the trip begins at that same 3. Idling counts as
    // standing. A span still open at the end closes at the last sample, which gives "pppp" its
    // 0-3.
    QTest::newRow("parked all along") << "pppp" << QStringList{} << QStringList{"0-3"};
    QTest::newRow("one trip between stops")
        << "ppimmmipp" << QStringList{"3-6"} << QStringList{"0-3", "6-8"};
    QTest::newRow("two trips") << "mmppmmp" << QStringList{"0-2", "4-6"} << QStringList{"2-4"};
    QTest::newRow("trip still running at the end")
        << "ppmmm" << QStringList{"2-4"} << QStringList{"0-2"};
    QTest::newRow("a lone last stop sample has no length")
        << "mmmp" << QStringList{"0-3"} << QStringList{};
}

void TestFleetsimReports::tripsAndStopsFollowMotion() {
    QFETCH(QString, pattern);
    QFETCH(QStringList, trips);
    QFETCH(QStringList, stops);
    const auto samples = samplesOf(pattern.toStdString());
    auto spans = [](const auto& list) {
        QStringList result;
        for (const auto& item : list) {
            result
                << QStringLiteral("%1-%2").arg(item.start.ms / kMinute).arg(item.end.ms / kMinute);
        }
        return result;
    };
    QCOMPARE(spans(ReportCalculator::trips(samples)), trips);
    QCOMPARE(spans(ReportCalculator::stops(samples)), stops);
}

void TestFleetsimReports::tripFiguresAreInReportUnits() {
    const auto samples = samplesOf("pimmmip");
    const auto trips = ReportCalculator::trips(samples);
    QCOMPARE(trips.size(), std::size_t{1});
    // Three minutes at 36 knots: 3333.6 m in 3 minutes, 66.672 km/h.
    QCOMPARE(trips[0].durationMs, 3 * kMinute);
    // QCOMPARE allows doubles a small relative difference, which absorbs the rounding left by
    // subtracting two odometer readings.
    QCOMPARE(trips[0].distance, 3 * 36.0 * 1852.0 / 60.0);
    QVERIFY(qFuzzyCompare(trips[0].averageKmh, 66.672));
    QVERIFY(qFuzzyCompare(trips[0].maxKmh, 66.672));
    const auto stops = ReportCalculator::stops(samples);
    QCOMPARE(stops.size(), std::size_t{2});
    // The first stop holds one idle minute with the ignition on, the last one one minute.
    QCOMPARE(stops[0].engineMs, kMinute);
    QCOMPARE(stops[1].engineMs, kMinute);
}

void TestFleetsimReports::summaryCoversThePeriod() {
    QVERIFY(!ReportCalculator::summary({}));
    const auto summary = *ReportCalculator::summary(samplesOf("ppmmpp"));
    QCOMPARE(summary.first.ms, 0);
    QCOMPARE(summary.last.ms, 5 * kMinute);
    QCOMPARE(summary.distance, 2 * 36.0 * 1852.0 / 60.0);
    QCOMPARE(summary.engineMs, 2 * kMinute);
    // The average covers the two minutes of driving, not the whole period: 2222.4 m in 2 minutes
    // is 66.672 km/h, while over all 5 minutes it would be about 26.7.
    QVERIFY(qFuzzyCompare(summary.averageKmh, 66.672));
}

void TestFleetsimReports::timelineTripsMatchThePlannedDay() {
    FleetGenerator::Options options;
    options.seed = 9;
    options.deviceCount = 25;
    options.startMs = 1714557600000;
    const auto fleet = FleetGenerator::generate(options);
    const DeviceProfile& car = fleet[5];
    QCOMPARE(car.movement, std::string("car"));
    const DeviceTimeline timeline(car, 9, options.startMs - 5 * DayPlanner::kDayMs);
    // Two days before the start is a finished day that still lies well after the timeline's
    // beginning, five days back.
    const std::int64_t dayIndex = DayPlanner::dayIndexOf(car, options.startMs) - 2;
    const auto plan = timeline.day(dayIndex);
    // On a day with an outage the reported trips need not match the planned ones, so nothing is
    // compared.
    if (plan->outage) {
        QSKIP("the chosen day has a connection loss");
    }
    const auto samples = timeline.samples(plan->startMs, plan->endMs - 1, 30000, 300000);
    const auto trips = ReportCalculator::trips(samples);
    QCOMPARE(trips.size(), plan->trips.size());
    for (std::size_t i = 0; i < trips.size(); ++i) {
        // The times must match to the millisecond although samples are 30 or 300 seconds apart, so
        // the timeline has to give a sample exactly where a drive starts and where it ends. The
        // distance may be off by less than a centimetre.
        QCOMPARE(trips[i].start.ms, plan->trips[i].driveStartMs);
        QCOMPARE(trips[i].end.ms, plan->trips[i].driveEndMs);
        QVERIFY(std::abs(trips[i].distance - plan->trips[i].distance) < 0.01);
    }
    // The day starts and ends parked at home: one stop more than trips.
    QCOMPARE(ReportCalculator::stops(samples).size(), plan->trips.size() + 1);
    QCOMPARE(plan->trips.back().toPlace, 0);
}

void TestFleetsimReports::geofenceAreas_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("containsCentre");
    // Points are written latitude first. The point tested is 19.55, -99.15, the middle of this
    // square.
    const QString square =
        QStringLiteral("POLYGON ((19.5 -99.2, 19.6 -99.2, 19.6 -99.1, 19.5 -99.1, 19.5 -99.2))");
    QTest::newRow("closed polygon") << square << true << true;
    QTest::newRow("open ring") << "POLYGON ((19.5 -99.2, 19.6 -99.2, 19.6 -99.1, 19.5 -99.1))"
                               << true << true;
    QTest::newRow("no spaces") << "POLYGON((19.5 -99.2,19.6 -99.2,19.6 -99.1,19.5 -99.1))" << true
                               << true;
    QTest::newRow("elsewhere") << "POLYGON ((20.5 -99.2, 20.6 -99.2, 20.6 -99.1))" << true << false;
    QTest::newRow("circle") << "CIRCLE (19.55 -99.15, 800.0)" << true << true;
    // 0.01 degrees of latitude is about 1.1 km, more than the radius of 800 m.
    QTest::newRow("small circle") << "CIRCLE (19.56 -99.15, 800)" << true << false;
    QTest::newRow("two points") << "POLYGON ((19.5 -99.2, 19.6 -99.2))" << false << false;
    QTest::newRow("text point") << "POLYGON ((19.5 -99.2, a b, 19.6 -99.1))" << false << false;
    QTest::newRow("latitude out of range")
        << "POLYGON ((95.5 -99.2, 19.6 -99.2, 19.6 -99.1))" << false << false;
    // A corridor holds what lies within 25 m of its line.
    QTest::newRow("line elsewhere") << "LINESTRING (19.5 -99.2, 19.6 -99.2)" << true << false;
    QTest::newRow("line through the centre")
        << "LINESTRING (19.55 -99.2, 19.55 -99.1)" << true << true;
    // 0.00018 degrees of latitude is about 20 m and 0.00036 about 40 m, so the two rows lie on
    // either side of the limit.
    QTest::newRow("line 20 m from the centre")
        << "LINESTRING (19.55018 -99.2, 19.55018 -99.1, 19.7 -99.1)" << true << true;
    QTest::newRow("line 40 m from the centre")
        << "LINESTRING (19.55036 -99.2, 19.55036 -99.1)" << true << false;
    // The distance is taken to the segment, not to the endless line through it: the centre is on
    // the same latitude but about 42 m beyond the end.
    QTest::newRow("line past its end")
        << "LINESTRING (19.55 -99.3, 19.55 -99.1504)" << true << false;
    QTest::newRow("line of one point") << "LINESTRING (19.55 -99.15)" << false << false;
    QTest::newRow("line with a text point") << "LINESTRING (19.5 -99.2, a b)" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestFleetsimReports::geofenceAreas() {
    QFETCH(QString, area);
    QFETCH(bool, valid);
    QFETCH(bool, containsCentre);
    const auto parsed = GeofenceArea::parse(area.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    // A refused area has nothing to ask, so the containsCentre value of such a row is not read.
    if (parsed) {
        QCOMPARE(parsed->contains(19.55, -99.15), containsCentre);
    }
}

VELMO_TEST_GUILESS_MAIN(TestFleetsimReports)
#include "tst_fleetsim_reports.moc"
