import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// A button that shows only a symbol: its name is what a screen reader says and what the
// tooltip shows, so an icon is never a control without a name.
ToolButton {
    id: button

    required property string iconName
    required property string label
    property color iconColor: Material.foreground
    property int iconSize: 22

    Accessible.name: button.label
    Accessible.description: button.ToolTip.text
    ToolTip.visible: button.hovered && !button.pressed
    ToolTip.delay: 600
    ToolTip.text: button.label
    focusPolicy: Qt.StrongFocus
    contentItem: MaterialIcon {
        name: button.iconName
        size: button.iconSize
        color: button.enabled ? button.iconColor : button.Material.hintTextColor
    }
    FocusRing { shown: button.visualFocus; radius: width / 2 }
    // A screen reader's "activate" (Qt Quick's own buttons do not answer it on this version).
    Accessible.onPressAction: button.clicked()
}
