import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// Opens the settings menu.
EntrySlide {
    id: root
    signal pressed()

    fromX: width
    duration: 300

    ShadowCard {
        width: 52
        height: 52
        radius: 10
        elevation: 4
        MaterialIcon { anchors.centerIn: parent; name: "settings"; size: 26; color: Material.foreground }
        MouseArea {
            objectName: "settingsButton"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.pressed()
        }
    }
}
