import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// Opens the provider and style panel.
EntrySlide {
    id: root
    signal pressed()

    fromX: width
    duration: 300

    AbstractButton {
        id: button
        objectName: "mapsButton"
        width: 48
        height: 48
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        Accessible.name: "Mapas y estilos"
        ToolTip.visible: button.hovered && !button.pressed
        ToolTip.delay: 600
        ToolTip.text: "Mapas y estilos"
        background: GlassSurface { radius: 6 }
        contentItem: MaterialIcon { name: "map"; size: 26; color: button.Material.foreground }
        onClicked: root.pressed()
        Accessible.onPressAction: root.pressed()
        FocusRing { shown: button.visualFocus }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
