/*
 * Checks the display values that a device's row gives for speed, battery, ignition, category
 * picture and last update. Each test builds a new StoreFixture, merges fleet, position or device
 * messages into its store, and reads the roles back from the store's device list by device id. The
 * table-driven tests take their rows from the slot of the same name ending in _data, which Qt Test
 * runs first. The later tests deal with time and order: text computed at reading, a position that
 * comes before its device, and the signal of a single update.
 */
#include <QSignalSpy>
#include <QtTest>

#include "modules/devices/controllers/device_list_model.h"
#include "store_fixture.h"
#include "test_program.h"

namespace {
// Looks the row up by device id on each call, so no check depends on the order in which the list
// holds its devices.
QVariant roleOf(DeviceListModel& list, qint64 deviceId, DeviceListModel::Role role) {
    return list.data(list.index(list.rowOf(deviceId)), role);
}
}  // namespace

class DeviceListRolesTest : public QObject {
    Q_OBJECT

private slots:
    // The texts are knots times 1.852: 10 knots give 18.52, and 27 give 50.004, which has to read
    // "50.0". Two decimals are shown where needed, and one stays when the rounded value is whole.
    void speedText_data() {
        QTest::addColumn<double>("knots");
        QTest::addColumn<QString>("text");
        QTest::newRow("10 knots") << 10.0 << "18.52 km/h";
        QTest::newRow("stopped") << 0.0 << "0.0 km/h";
        QTest::newRow("whole km/h") << 27.0 << "50.0 km/h";
    }
    void speedText() {
        QFETCH(double, knots);
        QFETCH(QString, text);
        StoreFixture f;
        f.loadFleet();
        f.merge(StoreFixture::positionMessage(500, 1, "{}", knots));
        QCOMPARE(roleOf(*f.store().deviceList(), 1, DeviceListModel::SpeedTextRole).toString(),
                 text);
    }

    // The attributes need an explicit QByteArray: Qt Test stores a bare string literal as QString,
    // which would not match this column's type and would stop the test.
    void battery_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("charging at 35")
            << QByteArray("{\"charge\":true,\"batteryLevel\":35}") << "battery_charging_full"
            << "#FF9800"
            << "35%";
        // With a voltage instead of a level, the icon is full at both 3.7 and 4.0. Only the colour
        // tells them apart, orange against green.
        QTest::newRow("3.7 V") << QByteArray("{\"charge\":false,\"battery\":3.7}") << "battery_full"
                               << "#FF9800"
                               << "3.7 v";
        QTest::newRow("4.0 V") << QByteArray("{\"battery\":4.0}") << "battery_full"
                               << "#4CAF50"
                               << "4.0 v";
        QTest::newRow("level 9") << QByteArray("{\"batteryLevel\":9}") << "battery_0_bar"
                                 << "#F44336"
                                 << "9%";
        // 20 and 21 lie on either side of a colour limit: both show one bar, but 20 is still red
        // and 21 is orange. Icon and colour change at different levels, as 9 and 20 share the red
        // but not the icon.
        QTest::newRow("level 20") << QByteArray("{\"batteryLevel\":20}") << "battery_1_bar"
                                  << "#F44336"
                                  << "20%";
        QTest::newRow("level 21") << QByteArray("{\"batteryLevel\":21}") << "battery_1_bar"
                                  << "#FF9800"
                                  << "21%";
        QTest::newRow("level 95") << QByteArray("{\"batteryLevel\":95}") << "battery_full"
                                  << "#4CAF50"
                                  << "95%";
        QTest::newRow("nothing known") << QByteArray("{}") << "battery_unknown"
                                       << ""
                                       << "";
    }
    void battery() {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        QFETCH(QString, text);
        StoreFixture f;
        f.loadFleet();
        f.merge(StoreFixture::positionMessage(500, 1, attributes));
        auto& list = *f.store().deviceList();
        QCOMPARE(roleOf(list, 1, DeviceListModel::BatteryIconRole).toString(), icon);
        QCOMPARE(roleOf(list, 1, DeviceListModel::BatteryColorRole).toString(), color);
        QCOMPARE(roleOf(list, 1, DeviceListModel::BatteryTextRole).toString(), text);
    }

    void ignition_data() {
        QTest::addColumn<qint64>("deviceId");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("color");
        QTest::newRow("no position") << qint64(2) << "question_mark"
                                     << "#9E9E9E";
        // A position that lacks the ignition attribute counts as ignition off, with the red
        // key_off. The grey question mark is for a device that has no position.
        QTest::newRow("ignition absent") << qint64(1) << "key_off"
                                         << "#F44336";
        QTest::newRow("ignition on") << qint64(3) << "key"
                                     << "#4CAF50";
    }
    void ignition() {
        QFETCH(qint64, deviceId);
        QFETCH(QString, icon);
        QFETCH(QString, color);
        StoreFixture f;
        f.loadFleet();
        auto& list = *f.store().deviceList();
        QCOMPARE(roleOf(list, deviceId, DeviceListModel::IgnitionIconRole).toString(), icon);
        QCOMPARE(roleOf(list, deviceId, DeviceListModel::IgnitionColorRole).toString(), color);
    }

    // Device 2 has no position, so speed shows dashes and the battery text is empty. In the
    // picture's address, %23 is the escaped '#' of #9E9E9E; a bare '#' would start a URL fragment.
    void withoutPosition() {
        StoreFixture f;
        f.loadFleet();
        auto& list = *f.store().deviceList();
        QCOMPARE(roleOf(list, 2, DeviceListModel::SpeedTextRole).toString(), "-- km/h");
        QCOMPARE(roleOf(list, 2, DeviceListModel::BatteryIconRole).toString(), "battery_unknown");
        QCOMPARE(roleOf(list, 2, DeviceListModel::BatteryTextRole).toString(), "");
        // Offline without position: grey picture of its category.
        QCOMPARE(roleOf(list, 2, DeviceListModel::CategoryImageRole).toString(),
                 "image://category/pickup/%239E9E9E");
    }

    // secondsAgo counts back from the fixture's clock, so a negative value lies ahead of it: -300
    // means five minutes from now. The 40 days read as one month because only the largest whole
    // unit is named.
    void lastUpdateText_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("text");
        QTest::newRow("30 s") << qint64(30) << true << "hace un momento";
        QTest::newRow("2 h") << qint64(2 * 3600) << true << "hace 2 horas";
        QTest::newRow("40 days") << qint64(40 * 86400) << true << "hace un mes";
        QTest::newRow("5 min ahead") << qint64(-5 * 60) << true << "dentro de 5 minutos";
        QTest::newRow("never") << qint64(0) << false << "Desconocido";
    }
    void lastUpdateText() {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, known);
        QFETCH(QString, text);
        StoreFixture f;
        // Taken from the fixture's clock and not the system's, so the distance stays exact however
        // long the test takes.
        const QDateTime then = f.scheduler().now().addSecs(-secondsAgo);
        f.merge(StoreFixture::deviceMessage(40, QStringLiteral("Moto 4"),
                                            known ? std::optional(then) : std::nullopt));
        QCOMPARE(
            roleOf(*f.store().deviceList(), 40, DeviceListModel::LastUpdateTextRole).toString(),
            text);
    }

    // Nothing is merged between the two reads; only the clock moves. At 15:00 the distance from
    // 11:58 is 3 h 2 min, shown as three hours. A text stored at merge time would fail the second
    // check.
    void lastUpdateTextIsComputedWhenRead() {
        StoreFixture f;
        f.loadFleet();  // Camión 3 was last heard from at 11:58, two minutes before "now"
        auto& list = *f.store().deviceList();
        QCOMPARE(roleOf(list, 1, DeviceListModel::LastUpdateTextRole).toString(), "hace 2 minutos");
        f.scheduler().advance(std::chrono::hours(3));
        QCOMPARE(roleOf(list, 1, DeviceListModel::LastUpdateTextRole).toString(), "hace 3 horas");
    }

    // A device first heard of in a "devices" message after its position came: its row shows
    // that position, as the store has it.
    void aDeviceFirstSeenAfterItsPositionShowsThatPosition() {
        StoreFixture f;
        f.merge(StoreFixture::positionMessage(700, 40, "{\"ignition\":true}", 10.0));
        f.merge(StoreFixture::deviceMessage(40, QStringLiteral("Moto 4"), std::nullopt));
        auto& list = *f.store().deviceList();
        QCOMPARE(list.count(), 1);
        QCOMPARE(roleOf(list, 40, DeviceListModel::HasPositionRole).toBool(), true);
        QCOMPARE(roleOf(list, 40, DeviceListModel::SpeedTextRole).toString(), "18.52 km/h");
        QCOMPARE(roleOf(list, 40, DeviceListModel::IgnitionIconRole).toString(), "key");
        // Online, ignition on, moving: green picture.
        QCOMPARE(roleOf(list, 40, DeviceListModel::CategoryImageRole).toString(),
                 "image://category/car/%234CAF50");
    }

    // The spy starts after the fleet is loaded, so it counts only the signals of this one
    // position. The first and last index both name device 3's row, and a single signal has to
    // cover all the changed texts and icons.
    void aPositionSignalsOnlyItsDevicesRowWithTheNewTexts() {
        StoreFixture f;
        f.loadFleet();
        auto& list = *f.store().deviceList();
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        f.merge(StoreFixture::positionMessage(600, 3, "{\"ignition\":false,\"charge\":true}", 0));

        QCOMPARE(changed.count(), 1);
        const int row = list.rowOf(3);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
        QCOMPARE(roleOf(list, 3, DeviceListModel::SpeedTextRole).toString(), "0.0 km/h");
        QCOMPARE(roleOf(list, 3, DeviceListModel::IgnitionIconRole).toString(), "key_off");
        QCOMPARE(roleOf(list, 3, DeviceListModel::BatteryIconRole).toString(),
                 "battery_charging_full");
        // Online, ignition off, stopped: red picture.
        QCOMPARE(roleOf(list, 3, DeviceListModel::CategoryImageRole).toString(),
                 "image://category/car/%23F44336");
    }
};

VELMO_TEST_GUILESS_MAIN(DeviceListRolesTest)
#include "tst_device_list_roles.moc"
