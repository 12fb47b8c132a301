import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// A cluster of markers: a disc with their number and, when the selected device is among them,
// a chip with its name above the disc.
Item {
    id: root

    property int count
    property bool showChip: false
    property string chipText
    signal tapped()

    width: 30
    height: 30

    // The disc with its number is drawn once per count and colour by "image://cluster/" and
    // shared by every cluster that looks the same.
    Image {
        objectName: "clusterDisc"
        anchors.centerIn: parent
        width: 40
        height: 40
        source: "image://cluster/" + root.count + "/" + Material.primary
        cache: true
        sourceSize.width: 40
        sourceSize.height: 40
        MouseArea {
            id: discArea
            objectName: "clusterDiscArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            // Only the disc takes the click: its box's corners are the map's.
            containmentMask: DiscMask { width: discArea.width; height: discArea.height }
            onClicked: root.tapped()
        }
    }

    GlassSurface {
        objectName: "clusterChip"
        visible: root.showChip
        anchors.horizontalCenter: parent.horizontalCenter
        // The chip's top lies 24 px above the disc's top.
        y: (root.height - 40) / 2 - 24
        width: chipRow.implicitWidth + 16
        height: chipRow.implicitHeight + 6
        Row {
            id: chipRow
            anchors.centerIn: parent
            MaterialIcon { name: "location_on"; size: 14; color: Material.primary }
            Text {
                text: "  " + root.chipText
                font.bold: true
                font.pixelSize: Theme.textCaption
                color: Material.foreground
            }
        }
    }
}
