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

    AbstractButton {
        id: button
        objectName: "moreButton"
        width: row.implicitWidth + 24
        height: 44
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Más opciones de la unidad"
        background: GlassSurface { radius: 6 }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 20
            MaterialIcon { name: "more_vert"; size: 22; color: button.Material.foreground; anchors.verticalCenter: parent.verticalCenter }
            Label { text: "Más"; font.pixelSize: Theme.textBody; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter }
        }
        onClicked: root.pressed()
        Accessible.onPressAction: root.pressed()
        FocusRing { shown: button.visualFocus }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
