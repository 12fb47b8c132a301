pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Devices
import Velmo.Ui

// The fleet at a glance: one button per state with its count. A click (or Space with the
// keyboard's focus on it) filters the drawer and the map to that state; again clears it.
ShadowCard {
    id: bar

    required property FleetStateModel states
    // Counts without their labels (a narrow map): each state's dot and count, the label in
    // the tooltip and for screen readers.
    property bool compact: false

    implicitWidth: row.implicitWidth + Theme.spacingTiny * 2
    implicitHeight: 36
    radius: Theme.radius
    elevation: 3

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 2

        Repeater {
            model: bar.states
            delegate: AbstractButton {
                id: chip
                objectName: "fleetState" + index

                required property int index
                required property string label
                required property string countText
                required property bool active
                required property string dotColor

                height: 28
                leftPadding: Theme.spacingSmall
                rightPadding: Theme.spacingSmall
                focusPolicy: Qt.StrongFocus
                checkable: false
                checked: chip.active
                hoverEnabled: true
                Accessible.name: chip.label + ": " + chip.countText
                ToolTip.visible: chip.hovered && !chip.pressed
                ToolTip.delay: 600
                ToolTip.text: (bar.compact ? chip.label + " (" + chip.countText + "). " : "")
                              + (chip.active ? "Mostrar todos" : "Mostrar solo: " + chip.label)
                onClicked: bar.states.toggle(chip.index)
                Accessible.onPressAction: bar.states.toggle(chip.index)

                background: Rectangle {
                    radius: Theme.radius - 2
                    readonly property color accent: chip.Material.accentColor
                    readonly property color ink: chip.Material.foreground
                    color: chip.active ? Qt.rgba(accent.r, accent.g, accent.b, 0.22)
                                       : chip.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.08)
                                                      : "transparent"
                }
                FocusRing { shown: chip.visualFocus; radius: Theme.radius }
                contentItem: Row {
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10; height: 10; radius: 5
                        color: chip.dotColor
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !bar.compact
                        text: chip.label
                        font.pixelSize: Theme.textBodySmall
                    }
                    Label {
                        objectName: "count"
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.countText
                        font.pixelSize: Theme.textBodySmall
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
