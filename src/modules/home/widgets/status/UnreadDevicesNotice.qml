import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Devices
import Velmo.Ui

// Says that the last device list had devices that could not be read and were left out
// ("2 dispositivos no se pudieron leer"); each is named on the console. Shown only then.
ShadowCard {
    id: notice

    required property DevicesController devicesController

    visible: notice.devicesController.devicesLeftOut > 0
    implicitWidth: row.implicitWidth + Theme.spacing * 2
    implicitHeight: 32
    radius: Theme.radius
    elevation: 3
    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Theme.spacingSmall
        MaterialIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "warning"
            size: 18
            color: Theme.orange
        }
        Label {
            id: label
            objectName: "unreadDevicesText"
            ContrastCheck.kind: ContrastCheck.Text
            anchors.verticalCenter: parent.verticalCenter
            text: notice.devicesController.devicesLeftOutText
            font.pixelSize: Theme.textBodySmall
        }
    }
}
