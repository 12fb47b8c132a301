/*
 * Checks that a DetailsSnapshot takes its title, device tiles and position rows from the store's
 * selected device when it is given the store, and then keeps them. Each case loads the fixture's
 * fleet, selects a device if it needs one, and only then calls setDevicesController, because that
 * call is when the values are read. The lists are compared as plain text, and signal spies show
 * that later changes in the store stay unnoticed.
 */
#include <QSignalSpy>
#include <QtTest>

#include "modules/details/controllers/details_snapshot.h"
#include "store_fixture.h"
#include "test_program.h"

namespace {
using Row = PositionInfoListModel::Row;

// One "label: value" string per row, in the list's order, so a single comparison covers the rows,
// their order and their number.
QStringList lines(const PositionInfoListModel& list) {
    QStringList out;
    for (const Row& row : list.rows())
        out << row.info.label + QStringLiteral(": ") + row.info.value;
    return out;
}

// A missing row gives "<absent>", which keeps it apart from a row whose value is empty.
QString valueOf(const PositionInfoListModel& list, const QString& label) {
    for (const Row& row : list.rows()) {
        if (row.info.label == label) return row.info.value;
    }
    return QStringLiteral("<absent>");
}
}  // namespace

class DetailsSnapshotTest : public QObject {
    Q_OBJECT

private slots:
    // Without a selection the title is the short one and both lists are empty, though the store
    // has devices.
    void withoutSelection() {
        StoreFixture f;
        f.loadFleet();
        DetailsSnapshot snapshot;
        snapshot.setDevicesController(&f.store());
        QCOMPARE(snapshot.title(), QStringLiteral("Detalles"));
        QVERIFY(!snapshot.hasDevice());
        QCOMPARE(snapshot.deviceInfoList().count(), 0);
        QCOMPARE(snapshot.positionInfoList().count(), 0);
    }

    void deviceTiles_data() {
        QTest::addColumn<qint64>("deviceId");
        QTest::addColumn<QStringList>("tiles");
        // The last update is shown as read from the server's text (UTC here), not in local
        // time; the run's zone is one hour ahead.
        QTest::newRow("with phone and model")
            << qint64(1) << QStringList{"Nombre: Camión 3",
                                        "Estado: online",
                                        "Última actualización: 15-01-2024 11:58:00",
                                        "Teléfono: +52 55 1234 5678",
                                        "Modelo: GT06",
                                        "Categoría: truck"};
        // A device without phone and model gets four tiles instead of six: the two are left out,
        // not shown empty.
        QTest::newRow("without them")
            << qint64(3)
            << QStringList{"Nombre: Auto 1", "Estado: online",
                           "Última actualización: 15-01-2024 09:30:00", "Categoría: car"};
    }
    void deviceTiles() {
        QFETCH(qint64, deviceId);
        QFETCH(QStringList, tiles);
        StoreFixture f;
        f.loadFleet();
        f.select(deviceId);
        DetailsSnapshot snapshot;
        snapshot.setDevicesController(&f.store());
        QCOMPARE(snapshot.title(), QStringLiteral("Detalles del dispositivo"));
        QCOMPARE(lines(snapshot.deviceInfoList()), tiles);
    }

    void statusTileIsPaintedInTheStatusColour() {
        StoreFixture f;
        f.loadFleet();
        f.select(1);
        DetailsSnapshot snapshot;
        snapshot.setDevicesController(&f.store());
        // Row 1 is the "Estado" tile, the second one in deviceTiles. It has a colour of its own,
        // while the name tile at row 0 leaves iconColor empty.
        const Row& status = snapshot.deviceInfoList().rows().at(1);
        QCOMPARE(status.info.icon, QStringLiteral("circle"));
        QCOMPARE(status.iconColor, QStringLiteral("#3F51B5"));  // online, ignition off, moving
        QVERIFY(snapshot.deviceInfoList().rows().at(0).iconColor.isEmpty());
    }

    void positionRowsAreTheLatestPositionsList() {
        StoreFixture f;
        f.loadFleet();
        f.select(1);
        DetailsSnapshot snapshot;
        snapshot.setDevicesController(&f.store());
        QVERIFY(snapshot.hasPosition());
        QCOMPARE(snapshot.positionInfoList().count(), 11);
        // Unlike the device's last update, this time is converted to the run's zone, one hour
        // ahead of UTC.
        QCOMPARE(valueOf(snapshot.positionInfoList(), QStringLiteral("Hora ajustada")),
                 QStringLiteral("15-01-2024 12:57:59 PM"));
    }

    void keepsTheValuesOfTheMomentItOpened() {
        StoreFixture f;
        f.loadFleet();
        f.select(1);
        DetailsSnapshot snapshot;
        snapshot.setDevicesController(&f.store());
        const QStringList devicesBefore = lines(snapshot.deviceInfoList());
        const QStringList positionBefore = lines(snapshot.positionInfoList());
        QSignalSpy content(&snapshot, &DetailsSnapshot::contentChanged);
        // The row model is watched as well as the snapshot, since a value could change in place
        // without contentChanged being emitted.
        QSignalSpy rows(snapshot.positionInfos(), &QAbstractItemModel::dataChanged);

        // Three changes that a live view would follow: a new position, a new name and the end of
        // the selection. The lists must equal the copies taken before them.
        f.merge(StoreFixture::positionMessage(700, 1, "{\"ignition\":true,\"sat\":7}", 20.0));
        f.merge(StoreFixture::deviceMessage(1, QStringLiteral("Renombrado"), std::nullopt));
        f.store().unselectDevice();

        QCOMPARE(lines(snapshot.deviceInfoList()), devicesBefore);
        QCOMPARE(lines(snapshot.positionInfoList()), positionBefore);
        QVERIFY(snapshot.hasDevice());
        QCOMPARE(content.count(), 0);
        QCOMPARE(rows.count(), 0);
    }
};

VELMO_TEST_GUILESS_MAIN(DetailsSnapshotTest)
#include "tst_details_snapshot.moc"
