import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// One readable value of a position: its symbol, label and value on a tinted, rounded box.
Rectangle {
    id: tile

    required property string icon
    required property string label
    required property string value

    readonly property color accent: Material.accent
    // The accent as text and symbol on the tint: lightened on dark as far as it must be.
    readonly property color ink: Theme.readable(accent, Material.theme === Material.Dark)

    radius: Theme.radius
    color: Qt.rgba(accent.r, accent.g, accent.b, 40 / 255)
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, 51 / 255)

    RowLayout {
        objectName: "tileRow"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: Theme.spacingSmall
        anchors.topMargin: Theme.spacingTiny
        anchors.bottomMargin: Theme.spacingTiny
        spacing: Theme.spacingSmall

        MaterialIcon {
            ContrastCheck.kind: ContrastCheck.Symbol
            name: tile.icon
            size: 20
            color: tile.ink
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Label {
                objectName: "labelText"
                Layout.fillWidth: true
                text: tile.label
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
                font.weight: Font.DemiBold
                color: Material.foreground
                elide: Text.ElideRight
            }
            Label {
                objectName: "valueText"
                Layout.fillWidth: true
                text: tile.value
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
                color: tile.ink
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}
