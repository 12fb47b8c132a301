import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// One line of the details screen on a raised card: a symbol (indigo unless a colour is given),
// the label as title and the value below it.
Pane {
    id: tile

    required property string icon
    required property string label
    required property string value
    required property string iconColor

    Material.elevation: 2
    padding: Theme.spacingMedium

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacing

        MaterialIcon {
            name: tile.icon
            size: 24
            color: tile.iconColor !== "" ? tile.iconColor : Material.color(Material.Indigo)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "labelText"
                Layout.fillWidth: true
                text: tile.label
                font.pixelSize: Theme.textBody
                elide: Text.ElideRight
            }
            Label {
                objectName: "valueText"
                Layout.fillWidth: true
                text: tile.value
                font.pixelSize: Theme.textBodySmall
                color: tile.Material.secondaryTextColor
                wrapMode: Text.Wrap
            }
        }
    }
}
