import QtQuick
import QtQuick.Controls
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

    Label {
        objectName: "confirmQuestion"
        width: dialog.availableWidth
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: dialog.commandsController.confirmQuestion
        font.pixelSize: Theme.textBody
        ContrastCheck.kind: ContrastCheck.Text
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
