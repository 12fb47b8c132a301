import QtQuick
import QtQuick.Controls
import Velmo.Ui

// A button's content: a Material icon (when it names one) in front of the text, centred
// together.
Item {
    id: root

    property string icon
    property string text
    property font font
    property color color

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingSmall
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: root.font.pixelSize + 4
            color: root.color
            ContrastCheck.kind: ContrastCheck.Symbol
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.color
            ContrastCheck.kind: ContrastCheck.Text
        }
    }
}
