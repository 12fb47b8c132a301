import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// One report of the form: a raised card in the primary container colour with the icon over the
// bold label; the whole card takes the tap (and Space or Return with focus).
ShadowCard {
    id: root

    property string icon
    property string label
    signal activated()

    radius: Theme.radius
    elevation: area.containsMouse || activeFocus ? 4 : 2
    color: Material.theme === Material.Dark ? Material.color(Material.Indigo, Material.Shade700)
                                            : Material.color(Material.Indigo, Material.Shade100)
    border.width: activeFocus ? 2 : 0
    border.color: Material.accent
    activeFocusOnTab: true
    Keys.onReturnPressed: root.activated()
    Keys.onSpacePressed: root.activated()

    Column {
        anchors.centerIn: parent
        spacing: 6
        MaterialIcon {
            ContrastCheck.kind: ContrastCheck.Symbol
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.icon
            size: 28
            color: Material.accent
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            color: Material.theme === Material.Dark
                   ? Material.color(Material.Indigo, Material.Shade50)
                   : Material.color(Material.Indigo, Material.Shade900)
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.activated()
    }
}
