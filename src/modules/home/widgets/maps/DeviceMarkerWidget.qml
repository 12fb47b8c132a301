import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// A device on the home map: its name above a disc with the category picture in the status
// colour, kept upright, and a blue arrow-head that points along the course.
Item {
    id: root

    property string name
    property url categoryImage
    property real course: 0
    signal tapped()

    readonly property color surface: Material.dialogColor
    width: Theme.markerSize
    height: Theme.markerSize

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: Theme.spacingTiny

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(nameText.implicitWidth + 12, root.width)
            height: nameText.implicitHeight + 4
            radius: 6
            color: Qt.rgba(root.surface.r, root.surface.g, root.surface.b, 200 / 255)
            border.color: Qt.rgba(0, 0, 0, 0.08)
            Text {
                id: nameText
                objectName: "markerName"
                anchors.centerIn: parent
                width: parent.width - 12
                horizontalAlignment: Text.AlignHCenter
                text: root.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.bold: true
                font.pixelSize: Theme.textCaption
                color: Material.foreground
            }
            // Only the name chip and the disc take clicks; the rest of the box is the map's.
            // A press that moves pans the map (MapView takes it over).
            MouseArea {
                objectName: "markerNameArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.tapped()
            }
        }

        Item {
            id: symbol
            objectName: "markerSymbol"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 35
            height: 35
            rotation: root.course

            Rectangle {
                // soft shadow
                x: 0; y: 1.5
                width: 35; height: 35; radius: 17.5
                color: Qt.rgba(0, 0, 0, 0.18)
            }
            Rectangle {
                width: 35; height: 35; radius: 17.5
                color: root.surface
            }
            Image {
                objectName: "markerPicture"
                anchors.centerIn: parent
                width: 25
                height: 25
                sourceSize.width: 50
                sourceSize.height: 50
                source: root.categoryImage
                rotation: -root.course
                smooth: true
            }
            MouseArea {
                objectName: "markerSymbolArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.tapped()
            }
            MaterialIcon {
                objectName: "markerArrow"
                name: "navigation"
                size: 20
                color: Theme.blue
                anchors.horizontalCenter: parent.horizontalCenter
                y: -11
                width: 20
                height: 20
            }
        }
    }
}
