#include <QAbstractItemModelTester>
#include <QtTest>

#include "modules/devices/controllers/fleet_state_model.h"
#include "store_fixture.h"
#include "test_program.h"

namespace {

// The counts in the bar's order: on line, off line, unknown, moving, stopped.
QList<int> counts(const FleetStateModel& states) {
    QList<int> out;
    for (int row = 0; row < states.rowCount(); ++row)
        out << states.data(states.index(row), FleetStateModel::CountRole).toInt();
    return out;
}

QStringList shownNames(QAbstractItemModel* list) {
    QStringList out;
    for (int row = 0; row < list->rowCount(); ++row)
        out << list->index(row, 0).data(DeviceListModel::NameRole).toString();
    return out;
}

QByteArray offline(QByteArray deviceMessage) {
    return deviceMessage.replace("\"online\"", "\"offline\"");
}

}  // namespace

// The count bar over the device store: counts that follow the live updates, and the filter
// that the drawer's list shares with the search.
class TestFleetStates : public QObject {
    Q_OBJECT

private slots:
    void countsFollowTheLiveUpdates() {
        StoreFixture fixture;
        FleetStateModel& states = *fixture.store().fleetStates();
        QAbstractItemModelTester tester(&states,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        fixture.loadFleet();
        // Camión 3 moves at 10 knots, Auto 1 says it moves, camioneta is off line.
        QCOMPARE(counts(states), (QList{2, 1, 0, 2, 0}));
        QCOMPARE(states.data(states.index(3), FleetStateModel::LabelRole).toString(),
                 QStringLiteral("En movimiento"));

        // Camión 3 stops: only the two rows whose count changed are signalled, once.
        QSignalSpy changed(&states, &QAbstractItemModel::dataChanged);
        fixture.merge(StoreFixture::positionMessage(201, 1, R"({"motion": false})", 0.0));
        QCOMPARE(counts(states), (QList{2, 1, 0, 1, 1}));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), int(FleetState::moving));
        QCOMPARE(changed[1][0].toModelIndex().row(), int(FleetState::stopped));

        // The same state again signals nothing.
        changed.clear();
        fixture.merge(StoreFixture::positionMessage(202, 1, R"({"motion": false})", 0.0));
        QCOMPARE(changed.count(), 0);

        // Auto 1 goes off line: its last position no longer counts as moving.
        fixture.merge(offline(StoreFixture::deviceMessage(3, "Auto 1", std::nullopt)));
        QCOMPARE(counts(states), (QList{1, 2, 0, 0, 1}));
        // A new device on line without a position.
        fixture.merge(StoreFixture::deviceMessage(9, "Moto", std::nullopt));
        QCOMPARE(counts(states), (QList{2, 2, 0, 0, 1}));
        QCOMPARE(states.data(states.index(1), FleetStateModel::CountTextRole).toString(),
                 QStringLiteral("2"));
    }

    void theFilterAndTheSearchCombine() {
        StoreFixture fixture;
        fixture.loadFleet();
        DevicesController& store = fixture.store();
        FleetStateModel& states = *store.fleetStates();
        QAbstractItemModel* list = store.filteredDeviceList();
        QAbstractItemModelTester tester(list,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy filterChanged(&states, &FleetStateModel::filterChanged);

        states.toggle(int(FleetState::moving));
        QCOMPARE(states.activeRow(), int(FleetState::moving));
        QCOMPARE(states.activeLabel(), QStringLiteral("En movimiento"));
        QVERIFY(states.data(states.index(int(FleetState::moving)), FleetStateModel::ActiveRole)
                    .toBool());
        QCOMPARE(shownNames(list), (QStringList{"Camión 3", "Auto 1"}));
        store.setSearchQuery("CAMI");
        QCOMPARE(shownNames(list), QStringList{"Camión 3"});
        QCOMPARE(store.filteredDevices().size(), 1u);

        // A device that stops leaves the list at its update; one that starts joins it.
        fixture.merge(StoreFixture::positionMessage(201, 1, R"({"motion": false})", 0.0));
        QCOMPARE(shownNames(list), QStringList{});
        store.setSearchQuery("");
        QCOMPARE(shownNames(list), QStringList{"Auto 1"});
        fixture.merge(StoreFixture::positionMessage(202, 1, "{}", 12.0));
        QCOMPARE(shownNames(list), (QStringList{"Camión 3", "Auto 1"}));

        // Another state replaces the filter; the same one again clears it.
        states.toggle(int(FleetState::offline));
        QCOMPARE(shownNames(list), QStringList{"camioneta"});
        QVERIFY(!states.data(states.index(int(FleetState::moving)), FleetStateModel::ActiveRole)
                     .toBool());
        states.toggle(int(FleetState::offline));
        QCOMPARE(states.activeRow(), -1);
        QCOMPARE(shownNames(list), (QStringList{"Camión 3", "camioneta", "Auto 1"}));
        QCOMPARE(filterChanged.count(), 3);

        // Rows out of range change nothing; clearing with no filter signals nothing.
        states.toggle(-1);
        states.toggle(5);
        states.clearFilter();
        QCOMPARE(filterChanged.count(), 3);
        QCOMPARE(states.activeRow(), -1);

        // The keyboard's choice in the drawer picks from what the filter shows.
        states.toggle(int(FleetState::online));
        QVERIFY(store.selectFilteredRow(1));
        QCOMPARE(store.selectedDeviceId(), 3);
        QVERIFY(!store.selectFilteredRow(2));
    }
};

VELMO_TEST_GUILESS_MAIN(TestFleetStates)
#include "tst_fleet_states.moc"
