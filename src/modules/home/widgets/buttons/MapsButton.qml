import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// Opens the provider and style panel.
EntrySlide {
    id: root
    signal pressed()

    fromX: width
    duration: 300

    GlassSurface {
        width: 48
        height: 48
        radius: 6
        MaterialIcon { anchors.centerIn: parent; name: "map"; size: 26; color: Material.foreground }
        MouseArea {
            objectName: "mapsButton"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.pressed()
        }
    }
}
