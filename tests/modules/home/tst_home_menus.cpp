// The home screen's menu state: which overlay shows for each combination of flags and
// selection, and the typical flow of a dispatcher's clicks.
#include <QSignalSpy>
#include <QtTest>

#include "modules/home/controllers/home_ui_controller.h"
#include "records/utils/map_helpers.h"
#include "test_program.h"

using State = HomeUiController::HomeMenuState;

class TestHomeMenus : public QObject {
    Q_OBJECT
private slots:
    void menuState_data() {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("options");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<State>("expected");
        // Every combination: the settings menu wins, options need a selection.
        for (int bits = 0; bits < 8; ++bits) {
            const bool settings = bits & 1, options = bits & 2, selected = bits & 4;
            const State expected = settings              ? State::settings
                                   : selected && options ? State::deviceOptions
                                   : selected            ? State::buttonMore
                                                         : State::buttonSettings;
            QTest::addRow("settings=%d options=%d selected=%d", settings, options, selected)
                << settings << options << selected << expected;
        }
    }
    void menuState() {
        QFETCH(bool, settings);
        QFETCH(bool, options);
        QFETCH(bool, selected);
        QFETCH(State, expected);
        HomeUiController ui;
        ui.setSettingsMenu(settings);
        ui.setDeviceOptionsMenu(options);
        QCOMPARE(ui.getMenuState(selected), expected);
    }

    void stateTexts() {
        QCOMPARE(HomeUiController::menuStateText(State::settings),
                 QStringLiteral("HomeMenuState.settings"));
        QCOMPARE(HomeUiController::menuStateText(State::buttonSettings),
                 QStringLiteral("HomeMenuState.buttonSettings"));
        HomeUiController ui;
        QCOMPARE(ui.menuState(true), QStringLiteral("buttonMore"));
    }

    void typicalFlow() {
        HomeUiController ui;
        bool selected = false;
        QCOMPARE(ui.getMenuState(selected), State::buttonSettings);
        ui.changeStatusSettingsMenu(true);
        QCOMPARE(ui.getMenuState(selected), State::settings);
        selected = true;  // a marker tapped while the settings menu is up: it stays
        QCOMPARE(ui.getMenuState(selected), State::settings);
        ui.changeStatusSettingsMenu(false);  // "Cerrar"
        QCOMPARE(ui.getMenuState(selected), State::buttonMore);
        ui.changeStatusDeviceOptionsMenu();  // "Más"
        QCOMPARE(ui.getMenuState(selected), State::deviceOptions);
        selected = false;  // a new selection from the drawer clears it first...
        QCOMPARE(ui.getMenuState(selected), State::buttonSettings);
        selected = true;  // ...and the options come back with the new device
        QCOMPARE(ui.getMenuState(selected), State::deviceOptions);
        ui.closeMenus();  // a tap on the map
        QCOMPARE(ui.getMenuState(selected), State::buttonMore);
    }

    // The view's menu follows every flag: each step that changes the menu signals it once,
    // and steps that leave it as it was do not.
    void currentMenuFollowsTheFlagsAndTheSelection() {
        HomeUiController ui;
        QSignalSpy spy(&ui, &HomeUiController::currentMenuChanged);
        QCOMPARE(ui.currentMenu(), QStringLiteral("buttonSettings"));
        ui.changeStatusSettingsMenu(true);
        QCOMPARE(ui.currentMenu(), QStringLiteral("settings"));
        ui.setDeviceSelected(true);  // the settings menu stays: no change
        QCOMPARE(spy.size(), 1);
        ui.changeStatusSettingsMenu(false);
        QCOMPARE(ui.currentMenu(), QStringLiteral("buttonMore"));
        ui.changeStatusDeviceOptionsMenu();
        QCOMPARE(ui.currentMenu(), QStringLiteral("deviceOptions"));
        ui.toggleShowGeofences();  // not a menu
        ui.closeMenus();
        QCOMPARE(ui.currentMenu(), QStringLiteral("buttonMore"));
        ui.setDeviceSelected(false);
        QCOMPARE(ui.currentMenu(), QStringLiteral("buttonSettings"));
        QCOMPARE(spy.size(), 5);
    }

    void flagsSignalOnlyRealChanges() {
        HomeUiController ui;
        QSignalSpy spy(&ui, &HomeUiController::showGeofencesChanged);
        ui.toggleShowGeofences();
        ui.setShowGeofences(true);
        ui.toggleShowGeofences();
        QCOMPARE(spy.size(), 2);
        QVERIFY(!ui.showGeofences());
    }

    void markersFollowTheDeviceOrderAndSkipDevicesWithoutPosition() {
        std::vector<DeviceModel> devices(3);
        devices[0].id = 30;
        devices[1].id = 10;
        devices[2].id = 20;
        devices[0].statusColor = StatusColor::green;
        QHash<qint64, PositionModel> positions;
        for (qint64 id : {20, 30}) {
            PositionModel p;
            p.deviceId = id;
            p.latitude = double(id);
            p.longitude = -double(id);
            positions.insert(id, p);
        }
        const auto markers = getDevicesMarkers(devices, positions);
        QCOMPARE(markers.size(), 2u);
        QCOMPARE(markers[0].key, 30);
        QCOMPARE(markers[1].key, 20);
        QCOMPARE(markers[0].latitude, 30.0);
        QCOMPARE(markers[0].statusColor, StatusColor::green);
        QCOMPARE(markers[0].size, QSizeF(80, 80));
    }
};

VELMO_TEST_MAIN(TestHomeMenus)
#include "tst_home_menus.moc"
