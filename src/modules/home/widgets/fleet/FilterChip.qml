import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// A filter that is on, as a chip with the button that takes it off.
Rectangle {
    id: chip

    property string text
    signal cleared()

    implicitWidth: row.implicitWidth + Theme.spacingSmall
    implicitHeight: 32
    radius: 16
    color: Qt.rgba(Material.accent.r, Material.accent.g, Material.accent.b, 0.14)
    border.width: 1
    border.color: Qt.rgba(Material.accent.r, Material.accent.g, Material.accent.b, 0.5)

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacingMedium
        spacing: 0
        Label {
            Layout.maximumWidth: 240
            text: chip.text
            elide: Text.ElideRight
            font.pixelSize: Theme.textCaption
            font.weight: Font.Medium
        }
        IconButton {
            objectName: chip.objectName + "Clear"
            implicitWidth: 32
            implicitHeight: 32
            iconName: "close"
            iconSize: 16
            label: "Quitar el filtro: " + chip.text
            onClicked: chip.cleared()
        }
    }
}
