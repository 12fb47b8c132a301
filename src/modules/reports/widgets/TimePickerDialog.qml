import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// A time picker: hour (0 to 23) and minute (0 to 59), typed or stepped with the arrow keys;
// Return accepts, Escape cancels.
Dialog {
    id: root
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    signal timePicked(int hour, int minute)

    function openAt(hour, minute) {
        hours.value = hour
        minutes.value = minute
        open()
        hours.forceActiveFocus()
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    title: "Selecciona la hora"
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAccepted: root.timePicked(hours.value, minutes.value)

    RowLayout {
        anchors.centerIn: parent
        spacing: Theme.spacingSmall
        Keys.onReturnPressed: root.accept()
        Keys.onEnterPressed: root.accept()
        SpinBox {
            id: hours
            objectName: "hourBox"
            from: 0; to: 23
            editable: true
            textFromValue: (value) => String(value).padStart(2, "0")
            Keys.onReturnPressed: root.accept()
        }
        Label { text: ":"; font.pixelSize: Theme.textHeadline; font.bold: true; ContrastCheck.kind: ContrastCheck.Text }
        SpinBox {
            id: minutes
            objectName: "minuteBox"
            from: 0; to: 59
            editable: true
            textFromValue: (value) => String(value).padStart(2, "0")
            Keys.onReturnPressed: root.accept()
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "timeCancel"
            text: "Cancelar"
            flat: true
            onClicked: root.reject()
        }
        Button {
            objectName: "timeAccept"
            text: "Aceptar"
            flat: true
            onClicked: root.accept()
        }
        Item { Layout.preferredWidth: 8 }
    }
}
