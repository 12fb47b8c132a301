import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Devices
import Velmo.Ui
import Velmo.Commands

// The engine card: the device, its engine as the newest position tells, the progress of a
// command or the device's answer, and the two engine buttons (each asks first).
ShadowCard {
    id: card

    required property DevicesController devicesController
    required property CommandsController commandsController
    readonly property alias confirmDialog: dialog

    // Opens the confirmation of one command for the device.
    function onConfirmToggleEngine(type: string) {
        card.commandsController.askConfirmation(type)
        dialog.open()
    }

    objectName: "engineCard"
    radius: Theme.radius
    implicitHeight: column.implicitHeight + 2 * Theme.spacing

    ColumnLayout {
        id: column
        x: Theme.spacing
        y: Theme.spacing
        width: card.width - 2 * Theme.spacing
        spacing: Theme.spacingSmall

        Label {
            Layout.fillWidth: true
            text: "Control de Motor"
            font.pixelSize: Theme.textTitle
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            objectName: "offlineLine"
            Layout.fillWidth: true
            visible: card.commandsController.hasDevice && !card.commandsController.deviceOnline
            wrapMode: Text.WordWrap
            text: "Sin conexión: un comando queda en cola hasta que la unidad se conecte."
            color: Theme.readable(Theme.orange, Material.theme === Material.Dark)
            font.pixelSize: Theme.textBodySmall
            ContrastCheck.kind: ContrastCheck.Text
        }
        Label {
            objectName: "unitLabel"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Unidad: " + card.commandsController.deviceName
            font.pixelSize: Theme.textTitle
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            objectName: "engineLine"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacingSmall
            wrapMode: Text.WordWrap
            text: card.commandsController.engineLine
            color: Theme.readable(card.commandsController.engineLineColor, Material.theme === Material.Dark)
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            objectName: "statusMessage"
            Layout.fillWidth: true
            visible: !card.commandsController.hasResult && text !== ""
            wrapMode: Text.WordWrap
            text: card.commandsController.statusMessage
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
        Label {
            objectName: "resultHeading"
            Layout.fillWidth: true
            visible: card.commandsController.hasResult
            text: "Resultado de la última acción:"
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            objectName: "resultText"
            Layout.fillWidth: true
            visible: card.commandsController.hasResult
            wrapMode: Text.WordWrap
            text: card.commandsController.resultText
            color: Theme.readable(Theme.blue, Material.theme === Material.Dark)
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing
            spacing: Theme.spacing
            Item { Layout.fillWidth: true }
            FilledButton {
                id: stopButton
                objectName: "engineStopButton"
                text: "Apagar Motor"
                fill: Theme.red
                iconName: "lock"
                blockedReason: card.commandsController.sendReason
                onClicked: card.onConfirmToggleEngine("engineStop")
            }
            Item { Layout.fillWidth: true }
            FilledButton {
                id: resumeButton
                objectName: "engineResumeButton"
                text: "Encender Motor"
                fill: Theme.green
                iconName: "lock_open"
                blockedReason: card.commandsController.sendReason
                onClicked: card.onConfirmToggleEngine("engineResume")
            }
            Item { Layout.fillWidth: true }
        }
    }

    EngineConfirmDialog {
        id: dialog
        commandsController: card.commandsController
    }
}
