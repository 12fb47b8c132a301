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
            ContrastCheck.kind: ContrastCheck.Symbol
            name: tile.icon
            size: 24
            color: Theme.readable(tile.iconColor !== "" ? tile.iconColor : Theme.indigo,
                                  tile.Material.theme === Material.Dark)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "labelText"
                Layout.fillWidth: true
                text: tile.label
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                elide: Text.ElideRight
            }
            Label {
                objectName: "valueText"
                Layout.fillWidth: true
                text: tile.value
                font.pixelSize: Theme.textBodySmall
                ContrastCheck.kind: ContrastCheck.Text
                color: Qt.rgba(tile.Material.foreground.r, tile.Material.foreground.g,
                               tile.Material.foreground.b, 0.72)
                wrapMode: Text.Wrap
            }
        }
    }
}
