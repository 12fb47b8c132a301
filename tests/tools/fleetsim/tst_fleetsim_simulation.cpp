#include <QRegularExpression>
#include <QtTest>
#include <set>

#include "category_catalog.h"
#include "day_planner.h"
#include "device_timeline.h"
#include "fleet.h"
#include "fleet_generator.h"
#include "json_writer.h"
#include "store.h"
#include "test_program.h"
#include "time_text.h"

namespace {
// A fixed instant, so that every run plans the same days.
constexpr std::int64_t kStart = 1714557600000;  // 2024-05-01T10:00:00Z
constexpr std::int64_t kDay = 86400000;

FleetGenerator::Options options(std::uint64_t seed, int count = 25) {
    FleetGenerator::Options result;
    result.seed = seed;
    result.deviceCount = count;
    result.startMs = kStart;
    return result;
}

Settings settings(std::uint64_t seed) {
    Settings result;
    result.seed = seed;
    Settings::Account account;
    account.email = "a@fleetsim.test";
    account.password = "unused";
    account.name = "Account A";  // not one letter: GCC 12 warns falsely (-Wrestrict) on that
    result.accounts = {account};
    return result;
}
}  // namespace

class TestFleetsimSimulation : public QObject {
    Q_OBJECT

private slots:
    void aThirdOfEveryAccountsFleetArePhones();
    void sameSeedGivesTheSameFleetAndPositions();
    void otherSeedGivesAnotherFleet();
    void defaultFleetCoversCategoriesAndStatuses();
    void timelineIsPhysicallyConsistent();
    void silentDevicesReportNothingAfterTheirCut();
    void positionIdsRebuildTheSamePosition();
    void realsAreWrittenWithAFraction();
    void timesAreIsoUtc_data();
    void timesAreIsoUtc();
};

void TestFleetsimSimulation::sameSeedGivesTheSameFleetAndPositions() {
    const auto first = FleetGenerator::generate(options(42));
    const auto second = FleetGenerator::generate(options(42));
    QCOMPARE(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        QCOMPARE(first[i].name, second[i].name);
        QCOMPARE(first[i].uniqueId, second[i].uniqueId);
        QCOMPARE(first[i].places, second[i].places);
    }
    // Two timelines built apart, asked in a different order, describe the same movement.
    const DeviceTimeline a(first[5], 42, kStart - 3 * kDay);
    const DeviceTimeline b(second[5], 42, kStart - 3 * kDay);
    const auto late = b.samples(kStart - kDay, kStart, 30000, 300000);
    // Here a is asked for three days first and then for the last one, while b was asked for the
    // last day straight away. If a timeline carried state from one question to the next, late and
    // lateAgain could drift apart.
    const auto early = a.samples(kStart - 3 * kDay, kStart, 30000, 300000);
    const auto lateAgain = a.samples(kStart - kDay, kStart, 30000, 300000);
    QVERIFY(!late.empty());
    QCOMPARE(late.size(), lateAgain.size());
    for (std::size_t i = 0; i < late.size(); ++i) {
        QCOMPARE(late[i].ms, lateAgain[i].ms);
        QCOMPARE(late[i].latitude, lateAgain[i].latitude);
        QCOMPARE(late[i].odometer, lateAgain[i].odometer);
    }
    QVERIFY(early.size() > late.size());
}

void TestFleetsimSimulation::otherSeedGivesAnotherFleet() {
    const auto first = FleetGenerator::generate(options(1));
    const auto second = FleetGenerator::generate(options(2));
    int differentHomes = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The first place is compared device by device, and all 25 must differ; a single shared
        // one makes the count fall short.
        differentHomes += first[i].places.front() != second[i].places.front() ? 1 : 0;
    }
    QCOMPARE(differentHomes, static_cast<int>(first.size()));
}

// Each account sees its own devices (device i is account i mod N's): a third of each account's
// fleet carry the phone app, whatever the number of accounts; vehicles carry the vehicle
// families, animals and people the personal tracker.
void TestFleetsimSimulation::aThirdOfEveryAccountsFleetArePhones() {
    for (int accounts : {1, 2, 3, 4, 5}) {
        FleetGenerator::Options o = options(3, 90);
        o.owners.clear();
        for (int i = 1; i <= accounts; ++i) o.owners.push_back(i);
        std::map<int, std::pair<int, int>> share;  // owner: phones, devices
        std::set<TrackerFamily> families;
        for (const DeviceProfile& device : FleetGenerator::generate(o)) {
            auto& [phones, all] = share[device.ownerId];
            phones += device.tracker == TrackerFamily::Phone ? 1 : 0;
            ++all;
            families.insert(device.tracker);
            QCOMPARE(device.vehicleTracker, isVehicleFamily(device.tracker));
            if (device.category == "animal" || device.category == "person")
                QVERIFY(device.tracker == TrackerFamily::Phone ||
                        device.tracker == TrackerFamily::Personal);
        }
        for (const auto& [owner, counts] : share)
            QVERIFY2(std::abs(counts.first * 3 - counts.second) <= 3,
                     qPrintable(QStringLiteral("%1 accounts, account %2: %3 phones of %4")
                                    .arg(accounts)
                                    .arg(owner)
                                    .arg(counts.first)
                                    .arg(counts.second)));
        QCOMPARE(families.size(), std::size_t{5});
    }
}

void TestFleetsimSimulation::defaultFleetCoversCategoriesAndStatuses() {
    const auto fleet = FleetGenerator::generate(options(7));
    std::set<std::string> categories;
    std::map<DeviceProfile::Availability, int> availability;
    int withoutCategory = 0;
    int withoutEngineCommands = 0;
    for (const auto& device : fleet) {
        if (device.category.empty()) {
            ++withoutCategory;
        } else {
            categories.insert(device.category);
        }
        ++availability[device.availability];
        withoutEngineCommands += device.engineCommands ? 0 : 1;
        // Mexico: the client's default camera is over it.
        QVERIFY(device.homeLatitude > 14 && device.homeLatitude < 33);
        QVERIFY(device.homeLongitude > -118 && device.homeLongitude < -86);
    }
    QCOMPARE(categories.size(), CategoryCatalog::all().size());
    QCOMPARE(categories.size(), std::size_t{20});
    QCOMPARE(withoutCategory, 1);
    // A third carry the phone app, which takes no engine commands, and so do a few trackers.
    QVERIFY(withoutEngineCommands >= int(fleet.size()) / 3 &&
            withoutEngineCommands < int(fleet.size()) * 2 / 3);
    QCOMPARE(availability[DeviceProfile::Availability::Never], 1);
    QVERIFY(availability[DeviceProfile::Availability::OfflineSince] >= 1);
    QVERIFY(availability[DeviceProfile::Availability::UnknownSince] >= 1);
    QVERIFY(availability[DeviceProfile::Availability::Normal] >= 18);
}

void TestFleetsimSimulation::timelineIsPhysicallyConsistent() {
    const auto fleet = FleetGenerator::generate(options(3));
    for (const auto& device : fleet) {
        // Devices that go silent may have too few samples for the limits below, and they have a
        // test of their own.
        if (device.availability != DeviceProfile::Availability::Normal) {
            continue;
        }
        const DeviceTimeline timeline(device, 3, kStart - 3 * kDay);
        const auto samples = timeline.samples(kStart - 3 * kDay, kStart, 30000, 300000);
        QVERIFY2(samples.size() > 100, device.name.c_str());
        int moving = 0;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            const auto& previous = samples[i - 1];
            const auto& sample = samples[i];
            // Times must rise strictly, so the moment where driving and parking meet may not be
            // given twice.
            QVERIFY(sample.ms > previous.ms);
            QVERIFY(sample.odometer >= previous.odometer);
            QVERIFY(sample.engineMs >= previous.engineMs);
            QVERIFY(sample.course >= 0 && sample.course < 360);
            QCOMPARE(sample.motion, sample.speedKnots > 0);
            if (!device.vehicleTracker) {
                QVERIFY(sample.engineMs == previous.engineMs);
            } else if (sample.motion) {
                QVERIFY(sample.ignition);
            }
            // No jump farther than the fastest leg could drive.
            const double fastest =
                std::max(device.cruiseKnots, device.speedLimitKnots) * 1.3 * 1852.0 / 3600.0;
            const double seconds = static_cast<double>(sample.ms - previous.ms) / 1000.0;
            // The bound grows with the time between the samples, so a long gap may hold a long
            // drive. At 50 knots the limit is 50 * 1.3 * 1852 / 3600 = 33.4 m/s, or about 1003 m
            // in 30 seconds; the extra metre leaves room for rounding.
            QVERIFY(sample.odometer - previous.odometer <= fastest * seconds + 1.0);
            moving += sample.motion ? 1 : 0;
        }
        // A device that never left its place would pass the checks above, so some movement is
        // required as well.
        QVERIFY2(moving > 0, device.name.c_str());
    }
}

void TestFleetsimSimulation::silentDevicesReportNothingAfterTheirCut() {
    const auto fleet = FleetGenerator::generate(options(11));
    for (const auto& device : fleet) {
        // The period reaches back seven days, because a device with a cut must still show samples
        // from before it.
        const DeviceTimeline timeline(device, 11, kStart - 7 * kDay);
        const auto samples = timeline.samples(kStart - 7 * kDay, kStart, 30000, 300000);
        switch (device.availability) {
            case DeviceProfile::Availability::Never:
                QVERIFY(samples.empty());
                QVERIFY(!timeline.lastReportAtOrBefore(kStart));
                QCOMPARE(timeline.statusAt(kStart), std::string("offline"));
                break;
            case DeviceProfile::Availability::OfflineSince:
            case DeviceProfile::Availability::UnknownSince:
                QVERIFY(!samples.empty());
                // The moment of the cut is already silent, so the last sample has to lie strictly
                // before it. The last report as seen from the start time is held to the same limit
                // below.
                QVERIFY(samples.back().ms < device.cutMs);
                QCOMPARE(
                    timeline.statusAt(kStart),
                    std::string(device.availability == DeviceProfile::Availability::OfflineSince
                                    ? "offline"
                                    : "unknown"));
                QVERIFY(*timeline.lastReportAtOrBefore(kStart) < device.cutMs);
                break;
            case DeviceProfile::Availability::Normal:
                for (const auto& sample : samples) {
                    QVERIFY(timeline.reportingAt(sample.ms));
                }
                break;
        }
    }
}

void TestFleetsimSimulation::positionIdsRebuildTheSamePosition() {
    Store store(settings(5).accounts);
    Fleet fleet(settings(5), store, kStart);
    const int deviceId = 6;
    const std::int64_t ms = *fleet.timeline(deviceId).lastReportAtOrBefore(kStart - 3600000);
    const auto position = fleet.positionAt(deviceId, ms);
    // The id must lead back to the device and the exact millisecond, and the position built from
    // it must give the same text, attributes included.
    const auto id = position["id"].get<std::int64_t>();
    QCOMPARE(fleet.decodePositionId(id)->first, deviceId);
    QCOMPARE(fleet.decodePositionId(id)->second, ms);
    QCOMPARE(fleet.positionById(id, 1, kStart)->dump(), position.dump());
    // Another account, a time after now, or a device that was not reporting: no position.
    QVERIFY(!fleet.positionById(id, 2, kStart));
    // This id names a real device but a moment one minute after now.
    QVERIFY(!fleet.positionById(fleet.positionId(deviceId, kStart + 60000), 1, kStart));
    QVERIFY(!fleet.positionById(0, 1, kStart));
}

void TestFleetsimSimulation::realsAreWrittenWithAFraction() {
    Store store(settings(5).accounts);
    Fleet fleet(settings(5), store, kStart);
    const std::set<std::string> reals = {"latitude", "longitude", "altitude",
                                         "speed",    "course",    "accuracy"};
    const std::set<std::string> integers = {"id", "deviceId"};
    for (int deviceId = 1; deviceId <= fleet.size(); ++deviceId) {
        const auto last = fleet.timeline(deviceId).lastReportAtOrBefore(kStart);
        if (!last) {
            continue;
        }
        // Parse the text back: the number form on the wire is what the readers see.
        const auto parsed = nlohmann::ordered_json::parse(fleet.positionAt(deviceId, *last).dump());
        auto check = [&](const nlohmann::ordered_json& object) {
            for (const auto& [key, value] : object.items()) {
                if (reals.count(key) != 0) {
                    QVERIFY2(value.is_number_float(), key.c_str());
                }
                if (integers.count(key) != 0) {
                    QVERIFY2(value.is_number_integer(), key.c_str());
                }
            }
        };
        // The record's fields; the attributes are typed by the device's tracker family.
        check(parsed);
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00$)")
                    .match(QString::fromStdString(parsed["fixTime"].get<std::string>()))
                    .hasMatch());
        QVERIFY(!parsed.contains("outdated"));
    }
    const std::string text = JsonWriter::user(*store.user(1)).dump();
    QVERIFY(text.find("\"zoom\":5,") != std::string::npos);
    QVERIFY(text.find("\"latitude\":19.4326,") != std::string::npos);
}

void TestFleetsimSimulation::timesAreIsoUtc_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00.000+00:00";
    QTest::newRow("leap day") << qint64(1709208000123) << "2024-02-29T12:00:00.123+00:00";
    QTest::newRow("end of year") << qint64(1735689599999) << "2024-12-31T23:59:59.999+00:00";
    QTest::newRow("before epoch") << qint64(-1) << "1969-12-31T23:59:59.999+00:00";
}

void TestFleetsimSimulation::timesAreIsoUtc() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(TimeText::iso(ms)), text);
    QCOMPARE(*TimeText::parse(text.toStdString()), ms);
}

VELMO_TEST_GUILESS_MAIN(TestFleetsimSimulation)
#include "tst_fleetsim_simulation.moc"
