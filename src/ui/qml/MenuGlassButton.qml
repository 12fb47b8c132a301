import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// A menu entry of the home screen: a label and, 8 px to its right, a small round button with
// the symbol. Only the round button reacts. With a `blockedReason` the account may not take
// the action: the entry looks disabled, does nothing, and gives the reason on hover and
// keyboard focus.
RowLayout {
    id: root

    property string label
    property string icon
    property string blockedReason
    readonly property bool blocked: root.blockedReason !== ""
    signal activated()

    readonly property color surface: Material.dialogColor
    spacing: Theme.spacingSmall

    ShadowCard {
        elevation: Material.theme === Material.Dark ? 4 : 2
        radius: 6
        color: Qt.rgba(root.surface.r, root.surface.g, root.surface.b, 180 / 255)
        implicitWidth: labelText.implicitWidth + 20
        implicitHeight: labelText.implicitHeight + 10
        opacity: root.blocked ? 0.6 : 1
        Label {
            id: labelText
            anchors.centerIn: parent
            text: root.label
            font.pixelSize: Theme.textBodySmall
            font.weight: Font.DemiBold
            color: Material.foreground
        }
    }

    RoundButton {
        id: action
        objectName: "menuAction"
        Material.elevation: 3
        Material.background: root.surface
        implicitWidth: 44
        implicitHeight: 44
        focusPolicy: root.blocked ? Qt.NoFocus : Qt.StrongFocus
        Accessible.name: root.label
        contentItem: MaterialIcon {
            name: root.icon
            size: 20
            opacity: root.blocked ? 0.42 : 1
            // The light shade of the primary colour on the dark surface, for contrast.
            color: Material.theme === Material.Dark ? Material.color(Material.Indigo, Material.Shade200)
                                                    : Material.primary
        }
        // A screen reader's press does what a click does (nothing while blocked).
        Accessible.onPressAction: if (!root.blocked) root.activated()
        onClicked: root.activated()
        FocusRing { shown: action.visualFocus; radius: width / 2 }

        BlockedCover {
            reason: root.blockedReason
            name: root.label
            radius: width / 2
        }
    }
}
