pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Home

// The selected unit, docked at the right of the console's map: its picture, name and state,
// what a dispatcher asks about it (scrolling with the wheel when it does not fit), and the
// actions: follow it, its trail, all its data, reports, edit, engine stop, geofences.
Pane {
    id: panel

    required property UnitPanelModel unitPanel
    required property HomeMapController homeMapController
    // Which actions the account may take.
    required property HomeUiController homeUiController
    required property DevicesController devicesController
    required property Navigator navigator

    padding: 0
    Material.elevation: 2
    Accessible.role: Accessible.Pane
    Accessible.name: "Unidad seleccionada: " + panel.unitPanel.name

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Picture, name, state; the panel's close button.
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            Layout.rightMargin: Theme.spacingTiny
            spacing: Theme.spacingMedium
            Rectangle {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                radius: 24
                color: Qt.rgba(panel.Material.foreground.r, panel.Material.foreground.g,
                               panel.Material.foreground.b, 0.07)
                border.width: 2
                border.color: panel.unitPanel.statusColor
                Image {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    sourceSize.width: 32
                    sourceSize.height: 32
                    source: Theme.readablePicture(panel.unitPanel.categoryImage,
                                                  panel.Material.theme === Material.Dark)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "unitTitle"
                    Layout.fillWidth: true
                    text: panel.unitPanel.name
                    font.pixelSize: Theme.textTitle
                    font.bold: true
                    elide: Text.ElideRight
                    ContrastCheck.kind: ContrastCheck.Text
                }
                RowLayout {
                    spacing: 6
                    Rectangle { width: 10; height: 10; radius: 5; color: panel.unitPanel.statusColor }
                    Label {
                        objectName: "unitActivity"
                        text: panel.unitPanel.activityText
                        font.pixelSize: Theme.textBodySmall
                        ContrastCheck.kind: ContrastCheck.Text
                    }
                }
            }
            IconButton {
                objectName: "closeUnitPanel"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Cerrar el panel de la unidad"
                onClicked: panel.devicesController.unselectDevice()
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: panel.Material.dividerColor }

        // What the dispatcher asks about the unit; the wheel scrolls it.
        Flickable {
            id: scroller
            objectName: "unitLines"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: lines.implicitHeight + 2 * Theme.spacingSmall
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los datos de la unidad"; policy: scroller.contentHeight > scroller.height
                                                    ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }

            ColumnLayout {
                id: lines
                x: Theme.spacing
                y: Theme.spacingSmall
                width: scroller.width - 2 * Theme.spacing
                spacing: Theme.spacingSmall
                Repeater {
                    objectName: "unitLineRepeater"
                    model: panel.unitPanel.lines
                    delegate: RowLayout {
                        id: line
                        objectName: "unitLine"
                        required property string icon
                        required property string iconColor
                        required property string label
                        required property string value
                        Layout.fillWidth: true
                        spacing: Theme.spacingMedium
                        Accessible.role: Accessible.StaticText
                        Accessible.name: line.label + ": " + line.value
                        MaterialIcon {
                            Layout.alignment: Qt.AlignTop
                            name: line.icon
                            size: 20
                            ContrastCheck.kind: ContrastCheck.Symbol
                            color: line.iconColor !== ""
                                   ? Theme.readable(line.iconColor, panel.Material.theme === Material.Dark)
                                   : panel.Material.theme === Material.Dark
                                     ? Material.color(Material.Indigo, Material.Shade200)
                                     : panel.Material.primary
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                text: line.label
                                font.pixelSize: Theme.textCaption
                                color: Qt.rgba(panel.Material.foreground.r, panel.Material.foreground.g,
                                               panel.Material.foreground.b, 0.72)
                                ContrastCheck.kind: ContrastCheck.Text
                            }
                            Label {
                                objectName: "unitLineValue"
                                Layout.fillWidth: true
                                text: line.value
                                font.pixelSize: Theme.textBodySmall
                                font.weight: Font.Medium
                                wrapMode: Text.Wrap
                                ContrastCheck.kind: ContrastCheck.Text
                            }
                        }
                    }
                }
            }
        }

        Rectangle { Layout.fillWidth: true; height: 1; color: panel.Material.dividerColor }

        // The actions.
        GridLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacingMedium
            columns: 2
            columnSpacing: Theme.spacingSmall
            rowSpacing: Theme.spacingTiny + 2
            FilledButton {
                objectName: "followButton"
                topPadding: Theme.spacingMedium
                bottomPadding: Theme.spacingMedium
                Layout.fillWidth: true
                Layout.columnSpan: 2
                iconName: panel.homeMapController.following ? "location_disabled" : "my_location"
                text: panel.homeMapController.following ? "Dejar de seguir" : "Seguir (F)"
                Accessible.name: panel.homeMapController.following ? "Dejar de seguir a la unidad"
                                                                   : "Seguir a la unidad"
                onClicked: panel.homeMapController.toggleFollow()
            }
            UnitAction {
                objectName: "unitDetails"
                iconName: "info"
                text: "Todos los datos"
                onClicked: panel.navigator.toNamed("/details")
            }
            UnitAction {
                objectName: "unitReports"
                iconName: "assessment"
                text: "Reportes"
                blockedReason: panel.homeUiController.reportsReason
                onClicked: panel.navigator.toNamed("/reports")
            }
            UnitAction {
                objectName: "unitTrail"
                iconName: "timeline"
                text: panel.homeMapController.trailEnabled ? "Ocultar rastro" : "Rastro"
                onClicked: panel.homeMapController.toggleTrail()
            }
            UnitAction {
                objectName: "unitGeofences"
                iconName: "golf_course"
                text: "Geocercas"
                onClicked: panel.navigator.toNamed("/device/geofence")
            }
            UnitAction {
                objectName: "unitEdit"
                iconName: "edit_note"
                text: "Editar"
                blockedReason: panel.homeUiController.editDeviceReason
                onClicked: panel.navigator.toNamed("/device")
            }
            UnitAction {
                objectName: "unitCommands"
                iconName: "lock"
                text: "Bloquear"
                blockedReason: panel.homeUiController.commandsReason
                onClicked: panel.navigator.toNamed("/commands")
            }
        }
    }
}
