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

// The screen of the signed-in fleet, in one of two arrangements of the same controls.
//
// The console (windows 1280 px wide and more, unless "Vista compacta" is chosen): the fleet
// pane at the left, the map in the middle with its floating controls, and the selected unit's
// panel docked at the right, so nothing covers the map.
//
// The compact view: the map fills the screen and small controls float above it: the device
// drawer's button, the connection indicator, the maps button or the provider panel, the
// selected device's position panel at the bottom, and one of the four menu states.
//
// Tab goes through the controls in reading order: the pane, the map's controls from the top
// left, the map, the settings button, the unit's panel.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Flota"

    required property Navigator navigator
    required property WebSocketController webSocketController
    required property DevicesController devicesController
    required property HomeUiController homeUiController
    required property HomeMapController homeMapController
    required property ConsoleController consoleController
    required property BaseMapController baseMapController
    required property GeofencesControllers geofencesController
    required property AlarmDesk alarmDesk
    required property var userMap

    readonly property ViewSettings viewSettings: page.consoleController.viewSettings
    readonly property bool console: !page.viewSettings.compactView
                                    && page.width >= page.viewSettings.consoleMinWidth
    readonly property bool paneShown: page.console && !page.viewSettings.paneCollapsed
    readonly property bool unitDocked: page.console && page.devicesController.hasSelection
    readonly property string menuState: homeUiController.currentMenu
    // The pane's width while its edge is dragged (kept in the settings when the drag ends).
    property int draggedPaneWidth: -1

    objectName: "homePage"

    Binding {
        target: page.homeUiController
        property: "deviceSelected"
        value: page.devicesController.hasSelection
    }

    // The console's fleet pane.
    FleetPane {
        id: pane
        objectName: "fleetPane"
        visible: page.paneShown
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: page.draggedPaneWidth > 0 ? page.draggedPaneWidth : page.viewSettings.paneWidth
        devicesController: page.devicesController
        consoleController: page.consoleController
        alarmDesk: page.alarmDesk
        onHistoryRequested: historyDialog.open()
        onCollapseRequested: page.consoleController.togglePane()
        onResized: (width) => page.draggedPaneWidth = Math.max(page.viewSettings.minPaneWidth,
                                                              Math.min(page.viewSettings.maxPaneWidth, width))
        onResizeFinished: {
            if (page.draggedPaneWidth > 0) page.viewSettings.paneWidth = page.draggedPaneWidth
            page.draggedPaneWidth = -1
        }
    }

    // The map and what floats over it.
    Item {
        id: mapArea
        objectName: "mapArea"
        anchors.left: page.paneShown ? pane.right : parent.left
        anchors.right: page.unitDocked ? unitPanel.left : parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        // The console's pane, folded away: the button that brings it back.
        IconButton {
            objectName: "showPane"
            visible: page.console && !page.paneShown
            x: 20
            y: 40
            width: 48
            height: 48
            iconName: "last_page"
            label: "Mostrar el panel de flota (Ctrl+B)"
            onClicked: page.consoleController.togglePane()
            background: ShadowCard { radius: Theme.radius; elevation: 3 }
        }

        // The drawer's button (compact view).
        AbstractButton {
            id: drawerButton
            objectName: "drawerButton"
            visible: !page.console
            x: 20
            y: 40
            width: 48
            height: 48
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.name: "Lista de dispositivos"
            ToolTip.visible: drawerButton.hovered && !drawerButton.pressed
            ToolTip.delay: 600
            ToolTip.text: "Lista de dispositivos (Ctrl+F)"
            background: ShadowCard { radius: Theme.radius; elevation: 3 }
            contentItem: MaterialIcon { name: "menu"; size: 30; color: drawerButton.Material.foreground }
            onClicked: drawer.open()
            Accessible.onPressAction: drawer.open()
            FocusRing { shown: drawerButton.visualFocus }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }

        // The recent events: the bell below the drawer's button opens the list (all seen then).
        RecentEventsButton {
            objectName: "recentEventsArea"
            x: 20
            y: page.console && page.paneShown ? 40 : 100
            unseenCount: page.devicesController.recentEvents.unseenCount
            alarmCount: page.alarmDesk.count
            onClicked: {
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
                    page.devicesController.revealDevice(deviceId)
                    page.devicesController.selectDeviceById(deviceId)
                }
            }
        }

        // The fleet's counts by state, at the top in the middle.
        FleetStateBar {
            objectName: "fleetStateBar"
            anchors.top: parent.top
            anchors.topMargin: 38
            anchors.horizontalCenter: parent.horizontalCenter
            states: page.devicesController.fleetStates
            // Between the bell and the connection indicator a narrow map has room for the
            // counts only.
            compact: mapArea.width < 900
        }

        // The connection indicator.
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
            Accessible.role: Accessible.StaticText
            Accessible.name: connectionLabel.text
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
                    id: connectionLabel
                    objectName: "connectionLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.webSocketController.isConnected ? "En Linea" : "Conectando..."
                    font.weight: Font.Medium
                }
            }
        }

        // The maps button, or the provider panel in its place. What comes and goes is the
        // delegate of a Repeater of one, not a Loader's component: Qt 6.4's Loader cannot make a
        // component that reads this file's ids.
        Repeater {
            model: page.homeUiController.changeMapMenu ? 0 : 1
            delegate: MapsButton {
                objectName: "mapsArea"
                anchors.top: mapArea.top
                anchors.right: mapArea.right
                anchors.topMargin: 80
                anchors.rightMargin: Theme.spacing
                onPressed: page.homeUiController.changeStatusChangeMapMenu(true)
            }
        }
        Repeater {
            model: page.homeUiController.changeMapMenu ? 1 : 0
            delegate: MenuChangeMap {
                objectName: "mapsArea"
                anchors.top: mapArea.top
                anchors.right: mapArea.right
                anchors.topMargin: 80
                anchors.rightMargin: Theme.spacing
                baseMapController: page.baseMapController
            }
        }

        // While the fleet's positions load after sign-in, how far the load is.
        PositionLoadBar {
            id: loadBar
            objectName: "positionLoadBar"
            anchors.top: parent.top
            anchors.topMargin: 84
            anchors.horizontalCenter: parent.horizontalCenter
            devicesController: page.devicesController
        }

        // Devices of the last list that could not be read, under the count bar (and the
        // load's bar).
        UnreadDevicesNotice {
            id: unreadNotice
            objectName: "unreadDevicesNotice"
            anchors.top: parent.top
            anchors.topMargin: loadBar.visible ? 84 + loadBar.height + Theme.spacingSmall : 84
            anchors.horizontalCenter: parent.horizontalCenter
            devicesController: page.devicesController
        }

        // The critical alarms nobody answered yet, under the count bar (and the bars above).
        AlarmStrip {
            id: alarmStrip
            objectName: "alarmStrip"
            anchors.top: unreadNotice.visible ? unreadNotice.bottom : parent.top
            anchors.topMargin: unreadNotice.visible ? Theme.spacingSmall
                                                    : loadBar.visible ? 84 + loadBar.height + Theme.spacingSmall : 84
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width - 160)
            alarmDesk: page.alarmDesk
            // "y N más": the whole queue in the console's pane; the strip itself lists it in the
            // compact view.
            onMoreRequested: {
                if (page.console) page.consoleController.showAlarmQueue()
                else alarmStrip.expanded = !alarmStrip.expanded
            }
        }

        // The map, under everything else that floats here.
        HomeMapWidget {
            objectName: "homeMap"
            z: -1
            anchors.fill: parent
            homeMapController: page.homeMapController
            devicesController: page.devicesController
            homeUiController: page.homeUiController
            baseMapController: page.baseMapController
            userMap: page.userMap
            Accessible.role: Accessible.Graphic
            Accessible.name: "Mapa de la flota"
        }

        // The followed unit.
        FollowChip {
            objectName: "followChip"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: page.console ? Theme.spacingLarge : Window.height * 0.34 + Theme.spacing
            anchors.horizontalCenter: parent.horizontalCenter
            homeMapController: page.homeMapController
        }

        // The selected device's position panel (compact view).
        PositionPanelModel {
            id: panelModel
            devicesController: page.devicesController
        }
        PositionPanel {
            objectName: "positionPanel"
            panel: panelModel
            visible: !page.console && page.devicesController.hasSelection
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
        }

        // The menu area: each menu state has its own place with fixed anchors, and only the
        // current state's one exists (its entry animation plays each time it appears). The
        // console has the unit's actions in its panel, so it keeps the settings button there.
        Repeater {
            model: page.menuState === "buttonSettings" || (page.console && page.menuState !== "settings")
                   ? 1 : 0
            delegate: SettingsButton {
                objectName: "settingsButtonArea"
                anchors.right: mapArea.right
                anchors.bottom: mapArea.bottom
                anchors.rightMargin: 20
                anchors.bottomMargin: Theme.spacingLarge
                onPressed: page.homeUiController.changeStatusSettingsMenu(true)
            }
        }
        Repeater {
            model: !page.console && page.menuState === "buttonMore" ? 1 : 0
            delegate: MoreButton {
                objectName: "moreButtonArea"
                anchors.right: mapArea.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: mapArea.verticalCenter
                anchors.verticalCenterOffset: mapArea.height * 0.12
                onPressed: page.homeUiController.changeStatusDeviceOptionsMenu()
            }
        }
        Repeater {
            model: page.menuState === "settings" ? 1 : 0
            delegate: MenuSettingsWidget {
                objectName: "settingsMenuArea"
                anchors.right: mapArea.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: mapArea.verticalCenter
                homeUiController: page.homeUiController
                navigator: page.navigator
                alarmSettings: page.alarmDesk.settings
                viewSettings: page.viewSettings
                onShortcutsRequested: shortcutsDialog.open()
                onCriticalAlertsRequested: criticalAlertsDialog.open()
                onHistoryRequested: historyDialog.open()
            }
        }
        Repeater {
            model: !page.console && page.menuState === "deviceOptions" ? 1 : 0
            delegate: OptionsMenu {
                objectName: "optionsMenuArea"
                anchors.right: mapArea.right
                anchors.rightMargin: Theme.spacing
                anchors.verticalCenter: mapArea.verticalCenter
                devicesController: page.devicesController
                homeUiController: page.homeUiController
                homeMapController: page.homeMapController
                navigator: page.navigator
            }
        }
    }

    // The selected unit, docked at the right of the console's map.
    UnitPanel {
        id: unitPanel
        objectName: "unitPanel"
        visible: page.unitDocked
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: page.viewSettings.unitPanelWidth
        unitPanel: page.consoleController.unitPanel
        homeMapController: page.homeMapController
        homeUiController: page.homeUiController
        devicesController: page.devicesController
        navigator: page.navigator
    }

    DrawerWidget {
        id: drawer
        interactive: !page.console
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

    AlarmHistoryDialog {
        id: historyDialog
        history: page.alarmDesk.history
    }

    // The keyboard. The drawer, the events panel and the dialogs close on Esc themselves
    // while open. The keys work while the home screen is the one shown, not under another
    // screen. They are the ones the shortcut list shows (HomeUiController.keyboardShortcuts).
    readonly property bool dialogOpen: drawer.opened || shortcutsDialog.opened || recentEvents.opened
                                       || criticalAlertsDialog.opened || historyDialog.opened
    Shortcut {
        sequence: "Ctrl+F"
        enabled: page.visible
        onActivated: {
            if (!page.console) {
                drawer.open()
                return
            }
            if (page.viewSettings.paneCollapsed) page.consoleController.togglePane()
            pane.focusSearch()
        }
    }
    Shortcut {
        sequence: "Ctrl+B"
        enabled: page.visible && page.console
        onActivated: page.consoleController.togglePane()
    }
    Shortcut {
        sequence: "F"
        enabled: page.visible && !page.dialogOpen && page.devicesController.hasSelection
        onActivated: page.homeMapController.toggleFollow()
    }
    Shortcut {
        sequence: "Esc"
        enabled: page.visible && !page.dialogOpen
        onActivated: page.homeUiController.escape()
    }
    Connections {
        target: page.homeUiController
        function onDeselectRequested() { page.devicesController.unselectDevice() }
    }
}
