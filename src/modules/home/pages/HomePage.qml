import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Core
import Velmo.Devices
import Velmo.Geofences
import Velmo.Maps
import Velmo.Ui
import Velmo.Websocket
import Velmo.Details
import Velmo.Home

// The menu components below read this page's ids; Qt 6.4's Loader cannot instantiate a bound
// component, so the file is not `ComponentBehavior: Bound` and qmllint is told the ids are
// meant (the directive below).
// qmllint disable unqualified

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

    // 2. The maps button, or the provider panel in its place.
    Loader {
        objectName: "mapsArea"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 80
        anchors.rightMargin: 16
        sourceComponent: page.homeUiController.changeMapMenu ? providerPanel : mapsButton
    }
    Component {
        id: mapsButton
        MapsButton { onPressed: page.homeUiController.changeStatusChangeMapMenu(true) }
    }
    Component {
        id: providerPanel
        MenuChangeMap { baseMapController: page.baseMapController }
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
            spacing: 8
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
    // current state's loader is active (its entry animation plays each time it appears).
    Loader {
        objectName: "settingsButtonArea"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 20
        anchors.bottomMargin: 24
        active: page.menuState === "buttonSettings"
        sourceComponent: settingsButton
    }
    Loader {
        objectName: "moreButtonArea"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        anchors.verticalCenterOffset: parent.height * 0.12
        active: page.menuState === "buttonMore"
        sourceComponent: moreButton
    }
    Loader {
        objectName: "settingsMenuArea"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        active: page.menuState === "settings"
        sourceComponent: settingsMenu
    }
    Loader {
        objectName: "optionsMenuArea"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        active: page.menuState === "deviceOptions"
        sourceComponent: optionsMenu
    }
    Component {
        id: settingsMenu
        MenuSettingsWidget {
            homeUiController: page.homeUiController
            navigator: page.navigator
            onShortcutsRequested: shortcutsDialog.open()
        }
    }
    Component {
        id: optionsMenu
        OptionsMenu {
            devicesController: page.devicesController
            homeUiController: page.homeUiController
            navigator: page.navigator
        }
    }
    Component {
        id: moreButton
        MoreButton { onPressed: page.homeUiController.changeStatusDeviceOptionsMenu() }
    }
    Component {
        id: settingsButton
        SettingsButton { onPressed: page.homeUiController.changeStatusSettingsMenu(true) }
    }

    // 7. The recent events: the bell below the drawer's button opens the list (all seen then).
    RecentEventsButton {
        objectName: "recentEventsArea"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: 20
        anchors.topMargin: 100
        unseenCount: page.devicesController.recentEvents.unseenCount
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

    // 8. The keyboard. The drawer, the events panel and the dialog close on Esc themselves
    // while open.
    // The keys work while the home screen is the one shown, not under another screen.
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: page.visible
        onActivated: drawer.open()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: page.visible && !drawer.opened && !shortcutsDialog.opened && !recentEvents.opened
        onActivated: page.homeUiController.escape()
    }
    Connections {
        target: page.homeUiController
        function onDeselectRequested() { page.devicesController.unselectDevice() }
    }
}
