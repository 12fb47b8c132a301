import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// Opens the settings menu.
EntrySlide {
    id: root
    signal pressed()

    fromX: width
    duration: 300

    AbstractButton {
        id: button
        objectName: "settingsButton"
        width: 52
        height: 52
        focusPolicy: Qt.StrongFocus
        Accessible.name: "Ajustes"
        ToolTip.visible: button.hovered && !button.pressed
        ToolTip.delay: 600
        ToolTip.text: "Ajustes"
        hoverEnabled: true
        background: ShadowCard { radius: 10; elevation: 4 }
        contentItem: MaterialIcon { name: "settings"; size: 26; color: button.Material.foreground }
        onClicked: root.pressed()
        Accessible.onPressAction: root.pressed()
        FocusRing { shown: button.visualFocus; radius: 12 }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
