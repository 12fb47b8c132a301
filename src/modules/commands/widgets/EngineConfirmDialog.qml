import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Commands
import Velmo.Ui

// Asks before one engine command. "Confirmar" sends it once and closes; "Cancelar", Escape or
// a tap outside close without sending.
Dialog {
    id: dialog
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    required property CommandsController commandsController

    objectName: "engineConfirmDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 400, 400)
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: "Confirmar"

    Column {
        width: dialog.availableWidth
        spacing: Theme.spacing
        Label {
            objectName: "confirmQuestion"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: dialog.commandsController.confirmQuestion
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
        // The unit is not connected: the command waits in the server's queue.
        Label {
            objectName: "confirmWarning"
            width: parent.width
            visible: text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: dialog.commandsController.confirmWarning
            color: Theme.readable(Theme.orange, Material.theme === Material.Dark)
            font.pixelSize: Theme.textBodySmall
            ContrastCheck.kind: ContrastCheck.Text
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "cancelButton"
            text: "Cancelar"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: dialog.close()
        }
        Button {
            objectName: "confirmButton"
            text: "Confirmar"
            flat: true
            font.capitalization: Font.MixedCase
            onClicked: {
                dialog.commandsController.confirm()
                dialog.close()
            }
        }
    }

    // Whatever closed it, a command not confirmed is forgotten.
    onClosed: dialog.commandsController.cancelConfirmation()
}
