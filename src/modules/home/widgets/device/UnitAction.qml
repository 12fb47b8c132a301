import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// One action of the unit's panel: an outlined button with its symbol and text. With a
// `blockedReason` the account may not take it: it looks disabled, does nothing, and gives the
// reason on hover and keyboard focus.
Button {
    id: action

    property string iconName
    property string blockedReason

    Layout.fillWidth: true
    flat: true
    font.pixelSize: Theme.textBodySmall
    font.capitalization: Font.MixedCase
    leftPadding: Theme.spacingSmall
    rightPadding: Theme.spacingSmall
    background: Rectangle {
        implicitHeight: 36
        radius: 8
        readonly property color ink: action.Material.foreground
        color: action.down ? Qt.rgba(ink.r, ink.g, ink.b, 0.12)
             : action.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.06) : "transparent"
        border.width: 1
        border.color: action.Material.dividerColor
    }
    focusPolicy: cover.blocked ? Qt.NoFocus : Qt.StrongFocus
    contentItem: ButtonLabel {
        icon: action.iconName
        text: action.text
        font: action.font
        color: action.Material.foreground
        opacity: cover.blocked ? cover.blockedOpacity : 1
    }
    FocusRing { shown: action.visualFocus }
    BlockedCover {
        id: cover
        reason: action.blockedReason
        name: action.text
        radius: 8
    }
    Accessible.onPressAction: if (!cover.blocked) action.clicked()
}
