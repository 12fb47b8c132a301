pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Devices
import Velmo.Ui

// The device list at the left edge: a search box over the store's filtered devices. Tapping a
// row closes the drawer and selects the device. The search box has the keyboard when the
// drawer opens: the arrows move the marked row, Enter selects it.
Drawer {
    id: drawer
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    // The device store (DevicesController).
    required property DevicesController devicesController

    edge: Qt.LeftEdge
    focus: true
    width: Math.min(320, parent ? parent.width * 0.85 : 320)
    height: parent ? parent.height : 0

    ColumnLayout {
        objectName: "drawerColumn"
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        spacing: 10

        Label {
            objectName: "drawerTitle"
            text: "Lista de Dispositivos"
            font.pixelSize: Theme.textHeadline
        }

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: "Buscar dispositivo..."
            Accessible.name: "Buscar dispositivo"
            leftPadding: 40
            focus: true
            text: drawer.devicesController.searchQuery
            onTextChanged: drawer.devicesController.searchQuery = text
            Keys.onDownPressed: list.incrementCurrentIndex()
            Keys.onUpPressed: list.decrementCurrentIndex()
            onAccepted: {
                if (drawer.devicesController.selectFilteredRow(list.currentIndex))
                    drawer.close()
            }

            background: Rectangle {
                implicitHeight: 48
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
                color: search.Material.hintTextColor
            }
        }

        // The count bar's filter, while one is on: the list shows only that state's devices.
        Rectangle {
            objectName: "stateFilterChip"
            visible: drawer.devicesController.fleetStates.activeRow >= 0
            Layout.fillWidth: true
            implicitHeight: 36
            radius: Theme.radius
            color: "transparent"
            border.width: 1
            border.color: drawer.Material.hintTextColor
            Label {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingMedium
                anchors.right: clearFilter.left
                anchors.verticalCenter: parent.verticalCenter
                text: "Solo: " + drawer.devicesController.fleetStates.activeLabel
                elide: Text.ElideRight
                font.pixelSize: Theme.textBodySmall
            }
            IconButton {
                id: clearFilter
                objectName: "clearStateFilter"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconSize: 18
                label: "Quitar filtro"
                onClicked: drawer.devicesController.fleetStates.clearFilter()
            }
        }

        // A geofence's units, chosen in the geofence list.
        Rectangle {
            objectName: "geofenceFilterChip"
            visible: drawer.devicesController.fleetTree.hasGeofenceFilter
            Layout.fillWidth: true
            implicitHeight: 36
            radius: Theme.radius
            color: "transparent"
            border.width: 1
            border.color: drawer.Material.hintTextColor
            Label {
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingMedium
                anchors.right: clearGeofence.left
                anchors.verticalCenter: parent.verticalCenter
                text: drawer.devicesController.fleetTree.geofenceFilterText
                elide: Text.ElideRight
                font.pixelSize: Theme.textBodySmall
            }
            IconButton {
                id: clearGeofence
                objectName: "clearGeofenceFilter"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconSize: 18
                label: "Quitar el filtro de la geocerca"
                onClicked: drawer.devicesController.fleetTree.clearGeofenceFilter()
            }
        }

        ListView {
            id: list
            objectName: "deviceList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: drawer.devicesController.filteredDeviceList
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar la lista de dispositivos";}
            keyNavigationWraps: false
            highlightMoveDuration: 0

            delegate: ItemDelegate {
                id: row
                objectName: "deviceRow"

                required property var deviceId
                required property string name
                required property string statusColor
                required property string categoryImage
                required property string ignitionIcon
                required property string ignitionColor
                required property string batteryIcon
                required property string batteryColor
                required property string batteryText
                required property string speedText
                required property string lastUpdateText

                width: ListView.view.width
                highlighted: ListView.isCurrentItem
                leftPadding: Theme.spacingTiny
                rightPadding: Theme.spacingTiny

                onClicked: {
                    drawer.close()
                    drawer.devicesController.selectDeviceById(row.deviceId)
                }

                contentItem: RowLayout {
                    spacing: Theme.spacingMedium

                    Image {
                        Layout.preferredWidth: 30
                        Layout.preferredHeight: 30
                        Layout.alignment: Qt.AlignVCenter
                        source: row.categoryImage
                        sourceSize.width: 30
                        sourceSize.height: 30
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingTiny
                            Label {
                                objectName: "nameLabel"
                                Layout.fillWidth: true
                                text: row.name
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            MaterialIcon {
                                objectName: "ignitionIcon"
                                name: row.ignitionIcon
                                size: 20
                                color: row.ignitionColor
                            }
                            BatteryInfoView {
                                icon: row.batteryIcon
                                iconColor: row.batteryColor
                                text: row.batteryText
                            }
                        }
                        RowLayout {
                            spacing: Theme.spacingTiny
                            MaterialIcon { name: "speed"; size: 16; color: row.statusColor }
                            Label {
                                objectName: "speedLabel"
                                text: row.speedText
                                font.pixelSize: Theme.textBodySmall
                            }
                        }
                        RowLayout {
                            spacing: Theme.spacingTiny
                            MaterialIcon { name: "timer"; size: 16; color: row.statusColor }
                            Label {
                                objectName: "lastUpdateLabel"
                                text: row.lastUpdateText
                                font.pixelSize: Theme.textBodySmall
                            }
                        }
                    }
                }
            }
        }
    }
}
