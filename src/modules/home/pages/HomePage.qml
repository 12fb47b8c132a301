pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Alarms
import Velmo.Core
import Velmo.Devices
import Velmo.Geofences
import Velmo.Maps
import Velmo.Ui
import Velmo.Websocket
import Velmo.Details
import Velmo.Home

// The screen of the signed-in fleet: the home map fills it and small controls float above:
// the device drawer's button, the connection indicator, the maps button or the provider
// panel, the selected device's position panel, and one of the four menu states.
Page {
    id: page

    required property Navigator navigator
    required property WebSocketController webSocketController
    required property DevicesController devicesController
    required property HomeUiController homeUiController
    required property HomeMapController homeMapController
    required property BaseMapController baseMapController
    required property GeofencesControllers geofencesController
    required property AlarmDesk alarmDesk
    required property var userMap

    readonly property string menuState: homeUiController.currentMenu

    Binding {
        target: page.homeUiController
        property: "deviceSelected"
        value: page.devicesController.hasSelection
    }

    // 1. The map.
    HomeMapWidget {
        objectName: "homeMap"
        anchors.fill: parent
        homeMapController: page.homeMapController
        devicesController: page.devicesController
        homeUiController: page.homeUiController
        baseMapController: page.baseMapController
        userMap: page.userMap
    }

    // 2. The maps button, or the provider panel in its place. What comes and goes is the
    // delegate of a Repeater of one, not a Loader's component: Qt 6.4's Loader cannot make a
    // component that reads this file's ids.
    Repeater {
        model: page.homeUiController.changeMapMenu ? 0 : 1
        delegate: MapsButton {
            objectName: "mapsArea"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 80
            anchors.rightMargin: Theme.spacing
            onPressed: page.homeUiController.changeStatusChangeMapMenu(true)
        }
    }
    Repeater {
        model: page.homeUiController.changeMapMenu ? 1 : 0
        delegate: MenuChangeMap {
            objectName: "mapsArea"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: 80
            anchors.rightMargin: Theme.spacing
            baseMapController: page.baseMapController
        }
    }

    // 3. The drawer's button.
    ShadowCard {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.topMargin: 40
        width: 48
        height: 48
        radius: Theme.radius
        elevation: 3
        MaterialIcon { anchors.centerIn: parent; name: "menu"; size: 30; color: Material.foreground }
        MouseArea {
            objectName: "drawerButton"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: drawer.open()
        }
    }

    // 4. The connection indicator.
    ShadowCard {
        objectName: "connectionIndicator"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 20
        anchors.topMargin: 40
        width: connectionRow.implicitWidth + 24
        height: 32
        radius: Theme.radius
        elevation: 3
        Row {
            id: connectionRow
            anchors.centerIn: parent
            spacing: Theme.spacingSmall
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 12; height: 12; radius: 6
                color: page.webSocketController.isConnected ? Theme.green : Theme.red
            }
            Label {
                objectName: "connectionLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: page.webSocketController.isConnected ? "En Linea" : "Conectando..."
                font.weight: Font.Medium
            }
        }
    }

    // 4b. The fleet's counts by state, between the drawer's button and the indicator.
    FleetStateBar {
        objectName: "fleetStateBar"
        anchors.top: parent.top
        anchors.topMargin: 38
        anchors.horizontalCenter: parent.horizontalCenter
        states: page.devicesController.fleetStates
    }

    // 4c. While the fleet's positions load after sign-in, how far the load is.
    PositionLoadBar {
        id: loadBar
        objectName: "positionLoadBar"
        anchors.top: parent.top
        anchors.topMargin: 84
        anchors.horizontalCenter: parent.horizontalCenter
        devicesController: page.devicesController
    }

    // 4d. Devices of the last list that could not be read, under the count bar (and the
    // load's bar).
    UnreadDevicesNotice {
        id: unreadNotice
        objectName: "unreadDevicesNotice"
        anchors.top: parent.top
        anchors.topMargin: loadBar.visible ? 84 + loadBar.height + Theme.spacingSmall : 84
        anchors.horizontalCenter: parent.horizontalCenter
        devicesController: page.devicesController
    }

    // 4e. The critical alarms nobody answered yet, under the count bar (and the bars above).
    AlarmStrip {
        objectName: "alarmStrip"
        anchors.top: unreadNotice.visible ? unreadNotice.bottom : parent.top
        anchors.topMargin: unreadNotice.visible ? Theme.spacingSmall
                                                : loadBar.visible ? 84 + loadBar.height + Theme.spacingSmall : 84
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width - 200)
        alarmDesk: page.alarmDesk
    }

    // 5. The selected device's position panel.
    PositionPanelModel {
        id: panelModel
        devicesController: page.devicesController
    }
    PositionPanel {
        objectName: "positionPanel"
        panel: panelModel
        visible: page.devicesController.hasSelection
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
    }

    // 6. The menu area: each menu state has its own place with fixed anchors, and only the
    // current state's one exists (its entry animation plays each time it appears).
    Repeater {
        model: page.menuState === "buttonSettings" ? 1 : 0
        delegate: SettingsButton {
            objectName: "settingsButtonArea"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: 20
            anchors.bottomMargin: Theme.spacingLarge
            onPressed: page.homeUiController.changeStatusSettingsMenu(true)
        }
    }
    Repeater {
        model: page.menuState === "buttonMore" ? 1 : 0
        delegate: MoreButton {
            objectName: "moreButtonArea"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: parent.height * 0.12
            onPressed: page.homeUiController.changeStatusDeviceOptionsMenu()
        }
    }
    Repeater {
        model: page.menuState === "settings" ? 1 : 0
        delegate: MenuSettingsWidget {
            objectName: "settingsMenuArea"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            homeUiController: page.homeUiController
            navigator: page.navigator
            alarmSettings: page.alarmDesk.settings
            onShortcutsRequested: shortcutsDialog.open()
            onCriticalAlertsRequested: criticalAlertsDialog.open()
        }
    }
    Repeater {
        model: page.menuState === "deviceOptions" ? 1 : 0
        delegate: OptionsMenu {
            objectName: "optionsMenuArea"
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing
            anchors.verticalCenter: parent.verticalCenter
            devicesController: page.devicesController
            homeUiController: page.homeUiController
            homeMapController: page.homeMapController
            navigator: page.navigator
        }
    }

    // 7. The recent events: the bell below the drawer's button opens the list (all seen then).
    RecentEventsButton {
        objectName: "recentEventsArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.topMargin: 100
        unseenCount: page.devicesController.recentEvents.unseenCount
        alarmCount: page.alarmDesk.count
        onPressed: {
            page.devicesController.recentEvents.markSeen()
            recentEvents.open()
        }
        RecentEventsPanel {
            id: recentEvents
            objectName: "recentEventsPanel"
            x: 60
            y: 0
            events: page.devicesController.recentEvents
            onDeviceChosen: deviceId => {
                recentEvents.close()
                page.devicesController.selectDeviceById(deviceId)
            }
        }
    }

    DrawerWidget {
        id: drawer
        devicesController: page.devicesController
    }

    KeyboardShortcutsDialog {
        id: shortcutsDialog
        shortcuts: page.homeUiController.keyboardShortcuts
    }

    CriticalAlertsDialog {
        id: criticalAlertsDialog
        settings: page.alarmDesk.settings
    }

    // 8. The keyboard. The drawer, the events panel and the dialog close on Esc themselves
    // while open.
    // The keys work while the home screen is the one shown, not under another screen. They
    // are the ones the shortcut list shows (HomeUiController.keyboardShortcuts).
    Shortcut {
        sequence: "Ctrl+F"
        enabled: page.visible
        onActivated: drawer.open()
    }
    Shortcut {
        sequence: "Esc"
        enabled: page.visible && !drawer.opened && !shortcutsDialog.opened && !recentEvents.opened
                 && !criticalAlertsDialog.opened
        onActivated: page.homeUiController.escape()
    }
    Connections {
        target: page.homeUiController
        function onDeselectRequested() { page.devicesController.unselectDevice() }
    }
}
