pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Details
import Velmo.Ui

// A position at the bottom of a screen: the device's name, status colour and fix time above a
// grid of its readable values, or "No device data" without a position. Sized from its window:
// 90 % of the width, 34 % of the height. Slides up and fades in when it is shown.
Item {
    id: root

    // A PositionPanelModel.
    required property PositionPanelModel panel
    // Docked beside a map (the console's split screens): the size its anchors give it, square
    // corners, no shadow and no entry animation.
    property bool docked: false

    readonly property int maxTileWidth: 250
    readonly property int rowGap: 4
    readonly property int columnGap: 2

    width: Window.width * 0.9
    height: Window.height * 0.34

    transform: Translate { id: shift }

    ParallelAnimation {
        id: entry
        NumberAnimation {
            target: shift; property: "y"; from: 100; to: 0; duration: 800
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
        NumberAnimation {
            target: root; property: "opacity"; from: 0; to: 1; duration: 800
            easing.type: Easing.BezierSpline; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        }
    }
    onVisibleChanged: if (visible && !docked) entry.restart()
    Component.onCompleted: if (visible && !docked) entry.restart()

    // The shadow, cast upwards: rings of faint shade around the card's top.
    Repeater {
        model: root.docked ? 0 : 6
        Rectangle {
            required property int index
            x: -index * 0.5
            y: -index - 1
            width: root.width + index
            height: root.height + index + 1
            radius: 16 + index
            color: Qt.rgba(0, 0, 0, 0.03)
        }
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: root.docked ? 0 : 16
        color: root.docked ? "transparent" : Material.dialogColor

        // Square bottom corners: only the top ones are rounded.
        Rectangle {
            visible: !root.docked
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: card.radius
            color: card.color
        }
    }

    Label {
        objectName: "noDataLabel"
        anchors.centerIn: parent
        visible: !root.panel.hasPosition
        text: "No device data"
    }

    ColumnLayout {
        objectName: "panelColumn"
        anchors.fill: parent
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        anchors.topMargin: 10
        spacing: Theme.spacingSmall
        visible: root.panel.hasPosition

        Item {
            visible: !root.panel.hasDevice
            Layout.preferredHeight: 10
        }

        RowLayout {
            objectName: "headerRow"
            visible: root.panel.hasDevice
            Layout.fillWidth: true
            spacing: 5

            Rectangle {
                objectName: "statusDot"
                width: 12
                height: 12
                radius: 6
                color: Theme.readable(root.panel.statusColor, Material.theme === Material.Dark)
            }
            Label {
                objectName: "nameLabel"
                Layout.fillWidth: true
                text: root.panel.name
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: "fixTimeLabel"
                text: root.panel.fixTimeText
                font.pixelSize: Theme.textBodySmall
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
        }

        Flickable {
            id: scroller
            objectName: "tileScroller"

            // As many tiles per row as fit at most maxTileWidth wide, each 2.5 times as wide as
            // high.
            readonly property int columns:
                Math.max(1, Math.ceil(width / (root.maxTileWidth + root.columnGap)))
            readonly property real tileWidth: (width - root.columnGap * (columns - 1)) / columns

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            contentHeight: grid.height + 8
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los valores de la posición";}

            Grid {
                id: grid
                objectName: "tileGrid"
                width: scroller.width
                columns: scroller.columns
                rowSpacing: root.rowGap
                columnSpacing: root.columnGap

                Repeater {
                    objectName: "tiles"
                    model: root.panel.infos
                    PositionDetail {
                        objectName: "positionDetail"
                        width: scroller.tileWidth
                        height: scroller.tileWidth / 2.5
                    }
                }
            }
        }
    }
}
