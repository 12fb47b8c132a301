import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// A label in bold over its value, in a rounded card 150 wide; the value is cut with an
// ellipsis when it does not fit.
ShadowCard {
    id: root

    property string label
    property string value

    width: 150
    height: column.implicitHeight + 16
    radius: 8
    elevation: 1

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        spacing: 2
        Label {
            width: parent.width
            text: root.label
            font.bold: true
            elide: Text.ElideRight
        }
        Label {
            objectName: "tileValue"
            width: parent.width
            text: root.value
            elide: Text.ElideRight
        }
    }
}
