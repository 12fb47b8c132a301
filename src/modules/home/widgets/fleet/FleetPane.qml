pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Devices
import Velmo.Ui
import Velmo.Home

// The console's fleet pane, at the left of the map: the fleet by groups (search, sort, the
// count bar's and a geofence's filters) or the queue of unanswered alarms, newest first.
// The list is one for the keyboard: the arrows move its row, Enter selects the unit, Space
// opens or closes the group. The right edge drags the pane wider or narrower.
Pane {
    id: pane

    required property DevicesController devicesController
    required property ConsoleController consoleController
    required property AlarmDesk alarmDesk

    readonly property FleetTreeModel tree: pane.devicesController.fleetTree
    readonly property bool alarmView: pane.consoleController.paneView === "alarms"

    signal historyRequested()
    signal collapseRequested()
    // The width the dispatcher drags the edge to; the page keeps it when the drag ends.
    signal resized(int width)
    signal resizeFinished()

    // Ctrl+F: the search field with what it holds selected.
    function focusSearch() {
        pane.consoleController.showFleet()
        search.forceActiveFocus(Qt.ShortcutFocusReason)
        search.selectAll()
    }

    padding: 0
    Material.elevation: 2
    Accessible.role: Accessible.Pane
    Accessible.name: "Panel de flota"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The title, the count and the pane's own buttons.
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing
            Layout.rightMargin: Theme.spacingTiny
            Layout.topMargin: Theme.spacingSmall
            spacing: Theme.spacingTiny
            Label {
                objectName: "paneTitle"
                Layout.fillWidth: true
                text: "Flota"
                font.pixelSize: Theme.textTitle
                font.weight: Font.Medium
                ContrastCheck.kind: ContrastCheck.Text
            }
            IconButton {
                objectName: "sortButton"
                visible: !pane.alarmView
                iconName: "sort"
                label: "Ordenar por: " + pane.tree.sortLabels[pane.tree.sortOrder]
                onClicked: sortMenu.open()
                Menu {
                    id: sortMenu
                    objectName: "sortMenu"
                    y: parent.height
                    Repeater {
                        model: pane.tree.sortLabels
                        MenuItem {
                            required property int index
                            required property string modelData
                            objectName: "sortOption" + index
                            text: modelData
                            checkable: true
                            checked: pane.tree.sortOrder === index
                            onTriggered: pane.tree.sortOrder = index
                        }
                    }
                }
            }
            IconButton {
                objectName: "historyButton"
                iconName: "history"
                label: "Historial de alarmas"
                onClicked: pane.historyRequested()
            }
            IconButton {
                objectName: "collapsePane"
                iconName: "first_page"
                label: "Ocultar el panel de flota (Ctrl+B)"
                onClicked: pane.collapseRequested()
            }
        }

        TabBar {
            id: tabs
            objectName: "paneTabs"
            Layout.fillWidth: true
            currentIndex: pane.alarmView ? 1 : 0
            TabButton {
                id: fleetTab
                objectName: "fleetTab"
                text: "Unidades (" + pane.tree.shownDevices + ")"
                font.capitalization: Font.MixedCase
                onClicked: pane.consoleController.showFleet()
                FocusRing { shown: fleetTab.visualFocus; gap: -2; radius: 2 }
            }
            TabButton {
                id: alarmsTab
                objectName: "alarmsTab"
                text: "Alarmas (" + pane.alarmDesk.count + ")"
                font.capitalization: Font.MixedCase
                onClicked: pane.consoleController.showAlarmQueue()
                FocusRing { shown: alarmsTab.visualFocus; gap: -2; radius: 2 }
            }
        }

        // The fleet.
        ColumnLayout {
            visible: !pane.alarmView
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.spacingSmall

            TextField {
                id: search
                objectName: "paneSearch"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                Layout.topMargin: Theme.spacingSmall
                placeholderText: "Buscar unidad, IMEI, teléfono…"
                placeholderTextColor: Qt.rgba(search.Material.foreground.r, search.Material.foreground.g,
                                              search.Material.foreground.b, 0.72)
                ToolTip.visible: search.hovered && search.text === ""
                ToolTip.delay: 800
                ToolTip.text: "Busca por nombre, IMEI, teléfono, contacto o modelo"
                Accessible.name: "Buscar unidades por nombre, IMEI, teléfono, contacto o modelo"
                leftPadding: 40
                rightPadding: clearSearch.visible ? 40 : 12
                selectByMouse: true
                text: pane.tree.searchText
                onTextChanged: pane.tree.searchText = text
                Keys.onDownPressed: {
                    pane.tree.moveCurrent(1)
                    list.forceActiveFocus(Qt.TabFocusReason)
                }
                onAccepted: list.forceActiveFocus(Qt.TabFocusReason)
                background: Rectangle {
                    implicitHeight: 44
                    radius: 10
                    color: "transparent"
                    border.width: search.activeFocus ? 2 : 1
                    border.color: search.activeFocus ? search.Material.accentColor
                                                     : search.Material.hintTextColor
                }
                MaterialIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: Qt.rgba(search.Material.foreground.r, search.Material.foreground.g,
                                   search.Material.foreground.b, 0.72)
                    ContrastCheck.kind: ContrastCheck.Symbol
                }
                IconButton {
                    id: clearSearch
                    objectName: "clearPaneSearch"
                    visible: search.text !== ""
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: "close"
                    iconSize: 18
                    label: "Borrar la búsqueda"
                    onClicked: pane.tree.clearSearch()
                }
            }

            // The filters on: the count bar's state, a geofence.
            Flow {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                spacing: Theme.spacingSmall
                visible: pane.devicesController.fleetStates.activeRow >= 0
                         || pane.tree.hasGeofenceFilter
                FilterChip {
                    id: stateChip
                    objectName: "paneStateFilter"
                    visible: pane.devicesController.fleetStates.activeRow >= 0
                    text: "Solo: " + pane.devicesController.fleetStates.activeLabel
                    onCleared: pane.devicesController.fleetStates.clearFilter()
                }
                FilterChip {
                    id: geofenceChip
                    objectName: "paneGeofenceFilter"
                    visible: pane.tree.hasGeofenceFilter
                    text: pane.tree.geofenceFilterText
                    onCleared: pane.tree.clearGeofenceFilter()
                }
            }

            RowLayout {
                objectName: "groupsFailed"
                visible: pane.devicesController.groupsFailed
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacingMedium
                Layout.rightMargin: Theme.spacingMedium
                MaterialIcon {
                    name: "warning"
                    size: 18
                    color: Theme.readable(Theme.orange, pane.Material.theme === Material.Dark)
                    ContrastCheck.kind: ContrastCheck.Symbol
                }
                Label {
                    Layout.fillWidth: true
                    text: "No se pudieron obtener los grupos"
                    font.pixelSize: Theme.textCaption
                    wrapMode: Text.WordWrap
                }
                Button {
                    id: retry
                    objectName: "retryGroups"
                    flat: true
                    text: "Reintentar"
                    font.capitalization: Font.MixedCase
                    onClicked: pane.devicesController.loadGroups()
                    FocusRing { shown: retry.visualFocus }
                }
            }

            ListView {
                id: list
                objectName: "fleetList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: pane.tree
                reuseItems: true
                activeFocusOnTab: true
                keyNavigationEnabled: false
                boundsBehavior: Flickable.StopAtBounds
                currentIndex: pane.tree.currentRow
                highlightFollowsCurrentItem: false
                Accessible.role: Accessible.List
                Accessible.name: "Unidades de la flota"
                ScrollBar.vertical: ScrollBar {
                    objectName: "fleetScroll"
                    Accessible.name: "Desplazar la lista de unidades"
                }

                function activateCurrent() {
                    const row = pane.tree.currentRow
                    if (row < 0) return
                    if (pane.tree.isGroupRow(row)) pane.tree.toggleGroup(row)
                    else pane.devicesController.selectDeviceById(pane.tree.deviceAt(row))
                }
                // The keyboard's mark shows while the list has the keys from the keyboard (Tab,
                // the arrows); a click gives the list the keys (F follows, the arrows go on from
                // the row) without the mark.
                property bool byKeyboard: false
                property bool clicking: false
                function takeKeysByClick() {
                    list.clicking = true
                    list.forceActiveFocus(Qt.MouseFocusReason)
                    list.clicking = false
                    list.byKeyboard = false
                }
                onActiveFocusChanged: {
                    list.byKeyboard = activeFocus && !list.clicking
                    if (activeFocus && pane.tree.currentRow < 0) pane.tree.moveCurrent(1)
                }
                Keys.onPressed: (event) => {
                    const row = pane.tree.currentRow
                    if (event.key === Qt.Key_Down) pane.tree.moveCurrent(1)
                    else if (event.key === Qt.Key_Up) pane.tree.moveCurrent(-1)
                    else if (event.key === Qt.Key_PageDown) pane.tree.moveCurrent(10)
                    else if (event.key === Qt.Key_PageUp) pane.tree.moveCurrent(-10)
                    else if (event.key === Qt.Key_Home) pane.tree.currentRow = 0
                    else if (event.key === Qt.Key_End) pane.tree.currentRow = list.count - 1
                    else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) list.activateCurrent()
                    else if (event.key === Qt.Key_Space && pane.tree.isGroupRow(row)) pane.tree.toggleGroup(row)
                    else return
                    list.byKeyboard = true
                    event.accepted = true
                }
                Connections {
                    target: pane.tree
                    function onCurrentRowChanged() {
                        if (pane.tree.currentRow >= 0)
                            list.positionViewAtIndex(pane.tree.currentRow, ListView.Contain)
                    }
                }

                delegate: FleetTreeRow {
                    id: treeRow
                    width: ListView.view.width
                    current: treeRow.index === pane.tree.currentRow
                    keyboardFocus: list.activeFocus && list.byKeyboard
                    onActivated: {
                        list.takeKeysByClick()
                        pane.tree.currentRow = treeRow.index
                        pane.devicesController.selectDeviceById(pane.tree.deviceAt(treeRow.index))
                    }
                    onToggled: {
                        list.takeKeysByClick()
                        pane.tree.toggleGroup(treeRow.index)
                    }
                }

                // Nothing to list: why, and the way back from a search that finds nothing.
                ColumnLayout {
                    anchors.top: parent.top
                    anchors.topMargin: Theme.spacingLarge
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width - 2 * Theme.spacing
                    visible: list.count === 0
                    spacing: Theme.spacingSmall
                    Label {
                        objectName: "paneEmpty"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        text: pane.tree.emptyText
                        color: Qt.rgba(pane.Material.foreground.r, pane.Material.foreground.g, pane.Material.foreground.b, 0.72)
                        ContrastCheck.kind: ContrastCheck.Text
                    }
                    Button {
                        id: clearNoMatches
                        objectName: "clearNoMatches"
                        visible: pane.tree.noMatches
                        Layout.alignment: Qt.AlignHCenter
                        text: "Borrar la búsqueda"
                        font.capitalization: Font.MixedCase
                        onClicked: pane.tree.clearSearch()
                        FocusRing { shown: clearNoMatches.visualFocus }
                    }
                }
            }
        }

        // The queue of unanswered alarms.
        ListView {
            id: queue
            objectName: "alarmQueue"
            visible: pane.alarmView
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: Theme.spacingSmall
            clip: true
            spacing: 2
            model: pane.alarmDesk.alarms
            Accessible.role: Accessible.List
            Accessible.name: "Alarmas sin atender, las más recientes primero"
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar las alarmas" }
            delegate: AlarmQueueRow {
                width: ListView.view.width
                onChosen: (row) => pane.alarmDesk.showAlarm(row)
                onAnswered: (row) => pane.alarmDesk.answerFromQueue(row)
            }
            Label {
                objectName: "queueEmpty"
                anchors.centerIn: parent
                visible: queue.count === 0
                text: "Ninguna alarma por atender"
                color: Qt.rgba(pane.Material.foreground.r, pane.Material.foreground.g, pane.Material.foreground.b, 0.72)
                ContrastCheck.kind: ContrastCheck.Text
            }
        }
    }

    // The edge that drags the pane's width.
    MouseArea {
        objectName: "paneResizer"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 6
        cursorShape: Qt.SizeHorCursor
        property real startX
        property real startWidth
        onPressed: (mouse) => {
            startX = mapToItem(null, mouse.x, 0).x
            startWidth = pane.width
        }
        onPositionChanged: (mouse) => {
            if (pressed) pane.resized(startWidth + mapToItem(null, mouse.x, 0).x - startX)
        }
        onReleased: pane.resizeFinished()
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: pane.Material.dividerColor
        }
    }
}
