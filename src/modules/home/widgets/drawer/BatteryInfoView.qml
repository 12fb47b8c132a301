import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// The battery indicator of a device row: a symbol and, when known, a short text.
Row {
    id: battery

    // Material icon name, colour ("" keeps the text colour) and text ("" for none).
    property string icon: "battery_unknown"
    property string iconColor: ""
    property string text: ""

    spacing: 2

    MaterialIcon {
        objectName: "batteryIcon"
        anchors.verticalCenter: parent.verticalCenter
        name: battery.icon
        size: 20
        color: battery.iconColor !== "" ? battery.iconColor : Material.foreground
    }
    Label {
        objectName: "batteryText"
        anchors.verticalCenter: parent.verticalCenter
        visible: battery.text !== ""
        text: battery.text
        font.pixelSize: Theme.textCaption
    }
}
