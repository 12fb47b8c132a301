import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Devices
import Velmo.Ui

// The load of the fleet's last positions after sign-in: "Cargando posiciones: 12.000 de 50.000"
// over a bar that fills as they arrive. Shown only while the load runs.
ShadowCard {
    id: card

    required property DevicesController devicesController

    visible: card.devicesController.positionsLoading
    implicitWidth: Math.max(280, label.implicitWidth + Theme.spacing * 2)
    implicitHeight: column.implicitHeight + Theme.spacingSmall * 2
    radius: Theme.radius
    elevation: 3

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacingTiny

        Label {
            id: label
            objectName: "positionLoadText"
            ContrastCheck.kind: ContrastCheck.Text
            anchors.horizontalCenter: parent.horizontalCenter
            text: card.devicesController.positionLoadText
            font.pixelSize: Theme.textBodySmall
        }
        ProgressBar {
            objectName: "positionLoadProgress"
            width: parent.width
            from: 0
            to: Math.max(1, card.devicesController.positionsToLoad)
            value: card.devicesController.positionsLoaded
            Accessible.name: label.text
        }
    }
}
