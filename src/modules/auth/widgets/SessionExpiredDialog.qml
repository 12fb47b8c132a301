import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Auth
import Velmo.Ui

// "Tu sesión expiró": over whatever screen is showing, the account's e-mail (fixed), its
// password and, when the server asks for it, the one-time code. Signing in keeps the screen
// and what was typed on it; "Salir" goes to the login screen. It cannot be dismissed otherwise.
Dialog {
    id: dialog

    required property SessionDialog session
    readonly property bool shown: dialog.session !== null && dialog.session.open

    Overlay.modal: Rectangle { color: Theme.scrim }
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 440, 440)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: "Tu sesión expiró"
    visible: dialog.shown

    function submit() {
        if (dialog.session.submit(password.text, code.text))
            return
        if (dialog.session.codeRequired && dialog.session.message !== "")
            code.forceActiveFocus()
        else
            password.forceActiveFocus()
    }

    onOpened: {
        password.text = ""
        code.text = ""
        password.forceActiveFocus()
    }

    Connections {
        target: dialog.session
        function onChanged() {
            if (dialog.session.codeRequired && !code.activeFocus && !dialog.session.busy)
                code.forceActiveFocus()
        }
    }

    ColumnLayout {
        width: dialog.availableWidth
        spacing: Theme.spacing

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: dialog.session && dialog.session.codeRequired
                  ? "Escribe el código de verificación de tu aplicación de autenticación."
                  : "Inicia sesión de nuevo para seguir. Lo que tienes abierto se conserva."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
        OutlinedField {
            objectName: "sessionEmailField"
            Layout.fillWidth: true
            label: "Usuario"
            icon: "mail_outline"
            readOnly: true
            activeFocusOnTab: false
            text: dialog.session ? dialog.session.email : ""
            surfaceColor: dialog.Material.dialogColor
        }
        OutlinedField {
            id: password
            objectName: "sessionPasswordField"
            Layout.fillWidth: true
            label: "Contraseña"
            icon: "lock_outline"
            echoMode: TextInput.Password
            enabled: dialog.session !== null && !dialog.session.busy
            surfaceColor: dialog.Material.dialogColor
            Accessible.name: "Contraseña"
            onAccepted: dialog.submit()
        }
        OutlinedField {
            id: code
            objectName: "sessionCodeField"
            Layout.fillWidth: true
            visible: dialog.session !== null && dialog.session.codeRequired
            label: "Código de verificación"
            icon: "pin"
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
            maximumLength: 6
            enabled: dialog.session !== null && !dialog.session.busy
            surfaceColor: dialog.Material.dialogColor
            Accessible.name: "Código de verificación"
            onAccepted: dialog.submit()
        }
        Label {
            objectName: "sessionMessage"
            Layout.fillWidth: true
            visible: text !== ""
            wrapMode: Text.WordWrap
            text: dialog.session ? dialog.session.message : ""
            color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            font.pixelSize: Theme.textCaption
            ContrastCheck.kind: ContrastCheck.Text
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            running: dialog.session !== null && dialog.session.busy
            visible: running
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "sessionLeaveButton"
            text: "Salir"
            flat: true
            font.capitalization: Font.MixedCase
            enabled: dialog.session !== null && !dialog.session.busy
            onClicked: dialog.session.leave()
        }
        Button {
            objectName: "sessionSignInButton"
            text: "Iniciar sesión"
            flat: true
            font.capitalization: Font.MixedCase
            enabled: dialog.session !== null && !dialog.session.busy
            onClicked: dialog.submit()
        }
    }
}
