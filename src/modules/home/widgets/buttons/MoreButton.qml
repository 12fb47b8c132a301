import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// "Más": opens the selected device's options.
EntrySlide {
    id: root
    signal pressed()

    fromX: width
    duration: 300

    GlassSurface {
        width: row.implicitWidth + 24
        height: 44
        radius: 6
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 20
            MaterialIcon { name: "more_vert"; size: 22; color: Material.foreground; anchors.verticalCenter: parent.verticalCenter }
            Label { text: "Más"; font.pixelSize: Theme.textBody; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
        }
        MouseArea {
            objectName: "moreButton"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.pressed()
        }
    }
}
