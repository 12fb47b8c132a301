#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "modules/details/controllers/position_panel_model.h"
#include "records/models/position_model.h"
#include "store_fixture.h"
#include "test_program.h"

namespace {
// Gives "<absent>" for a label without a row, so a missing row cannot pass for an empty value.
QString valueOf(const PositionPanelModel& panel, const QString& label) {
    for (const auto& row : panel.infoList().rows()) {
        if (row.info.label == label) return row.info.value;
    }
    return QStringLiteral("<absent>");
}
}  // namespace

class PositionPanelModelTest : public QObject {
    Q_OBJECT

private slots:
    void showsNothingWithoutSelection() {
        StoreFixture f;
        f.loadFleet();
        PositionPanelModel panel;
        panel.setDevicesController(&f.store());
        QVERIFY(!panel.hasDevice());
        QVERIFY(!panel.hasPosition());
        QCOMPARE(panel.infoList().count(), 0);
    }

    void followsTheSelectedDeviceAndItsPosition() {
        StoreFixture f;
        f.loadFleet();
        PositionPanelModel panel;
        panel.setDevicesController(&f.store());
        // Created after the store is set, so the count below starts with the first selection.
        QSignalSpy content(&panel, &PositionPanelModel::contentChanged);

        f.select(1);
        QVERIFY(panel.hasDevice());
        QVERIFY(panel.hasPosition());
        QCOMPARE(panel.name(), QStringLiteral("Camión 3"));
        // Online, ignition off, speed 10 knots: indigo.
        QCOMPARE(panel.statusColor(), QStringLiteral("#3F51B5"));
        // 11:57:59 UTC in Madrid (UTC+1 in winter).
        QCOMPARE(panel.fixTimeText(), QStringLiteral("15-01-2024 12:57:59 PM"));
        // A position without attributes: the eleven rows every position has.
        QCOMPARE(panel.infoList().count(), 11);
        QCOMPARE(valueOf(panel, QStringLiteral("Id")), QStringLiteral("101"));
        // Device and position both change with a selection, yet the panel reports them in one
        // signal.
        QCOMPARE(content.count(), 1);

        f.select(3);
        QCOMPARE(panel.name(), QStringLiteral("Auto 1"));
        QCOMPARE(panel.statusColor(), QStringLiteral("#4CAF50"));
        QCOMPARE(valueOf(panel, QStringLiteral("Velocidad")), QStringLiteral("50.0 km/h"));

        // Empties the panel at once, rows included; the last device's values do not linger.
        f.store().unselectDevice();
        QVERIFY(!panel.hasDevice());
        QVERIFY(!panel.hasPosition());
        QCOMPARE(panel.infoList().count(), 0);
    }

    // The row model must change only the rows it has to: same rows with new values give
    // dataChanged, and an additional attribute gives an insertion. A reset would make views
    // rebuild every tile.
    void newPositionOfTheSelectedDeviceUpdatesTilesInPlace() {
        StoreFixture f;
        f.loadFleet();
        PositionPanelModel panel;
        panel.setDevicesController(&f.store());
        f.select(1);
        auto* infos = panel.infos();
        // Checks the model's signals and indexes as it changes, and in Fatal mode stops the run at
        // the first inconsistency.
        QAbstractItemModelTester tester(infos,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        QSignalSpy changed(infos, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(infos, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(infos, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(infos, &QAbstractItemModel::modelReset);

        f.merge(StoreFixture::positionMessage(102, 1, "{\"ignition\":true}", 10.0));

        // Still eleven: "Encendido" is one of the rows that every position has, so the ignition
        // value fills an existing row instead of adding one.
        QCOMPARE(panel.infoList().count(), 11);
        QCOMPARE(valueOf(panel, QStringLiteral("Id")), QStringLiteral("102"));
        QCOMPARE(valueOf(panel, QStringLiteral("Encendido")), QStringLiteral("Sí"));
        QCOMPARE(panel.fixTimeText(), QStringLiteral("15-01-2024 12:59:00 PM"));
        // The store recoloured the device: ignition on and moving.
        QCOMPARE(panel.statusColor(), QStringLiteral("#4CAF50"));
        // At least one, because the number of signals depends on how the changed rows are grouped,
        // which is not fixed here.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);

        // A longer list grows at its end only.
        f.merge(StoreFixture::positionMessage(103, 1, "{\"ignition\":true,\"sat\":9}", 10.0));
        QCOMPARE(panel.infoList().count(), 12);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(reset.count(), 0);
    }

    void positionsOfOtherDevicesLeaveThePanelAlone() {
        StoreFixture f;
        f.loadFleet();
        PositionPanelModel panel;
        panel.setDevicesController(&f.store());
        f.select(1);
        QSignalSpy content(&panel, &PositionPanelModel::contentChanged);
        QSignalSpy rows(panel.infos(), &QAbstractItemModel::dataChanged);

        // Device 3 is in the store but not selected, and device 99 is unknown to it; neither may
        // emit a signal or touch the rows of device 1.
        f.merge(StoreFixture::positionMessage(300, 3, "{\"ignition\":false}", 0.0));
        f.merge(StoreFixture::positionMessage(301, 99, "{}", 0.0));  // not in the store

        QCOMPARE(content.count(), 0);
        QCOMPARE(rows.count(), 0);
        QCOMPARE(valueOf(panel, QStringLiteral("Id")), QStringLiteral("101"));
    }

    void reportPositionWithoutDevice() {
        StoreFixture f;
        f.loadFleet();
        PositionPanelModel panel;
        // Device and position are given straight to the panel and either may be null. With no
        // device the position rows are still shown and the name is empty.
        panel.show(nullptr, f.store().getPosition(3));
        QVERIFY(!panel.hasDevice());
        QVERIFY(panel.hasPosition());
        QVERIFY(panel.name().isEmpty());
        // Rows 1-4, 6-11, 13, plus address, motion and battery level.
        QCOMPARE(panel.infoList().count(), 14);

        // The opposite case, on the same panel: a device without a position counts as a device but
        // has no rows, so the 14 from before must go.
        panel.show(f.store().getDeviceById(2), nullptr);
        QVERIFY(panel.hasDevice());
        QVERIFY(!panel.hasPosition());
        QCOMPARE(panel.infoList().count(), 0);
    }

    void aDestroyedStoreEmptiesThePanel() {
        PositionPanelModel panel;
        {
            // The inner scope destroys the fixture, and the store with it, while the panel lives
            // on. The panel must then let go of the device, the position and its controller
            // pointer, or it would point at freed objects.
            StoreFixture f;
            f.loadFleet();
            panel.setDevicesController(&f.store());
            f.select(1);
            QVERIFY(panel.hasPosition());
        }
        QVERIFY(!panel.hasDevice());
        QVERIFY(!panel.hasPosition());
        QCOMPARE(panel.devicesController(), nullptr);
    }
};

// The guiless main is enough, as these cases use only models and signals and open no window.
VELMO_TEST_GUILESS_MAIN(PositionPanelModelTest)
#include "tst_position_panel_model.moc"
