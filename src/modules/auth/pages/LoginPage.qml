import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Auth
import Velmo.Ui

// Sign-in: e-mail and password; the controller runs the flow and its messages. For a
// two-factor account the form turns to its code step ("Código de verificación"), the e-mail
// and password kept for the second attempt.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Iniciar sesión"

    readonly property bool codeStep: page.authController.codeRequired

    required property Navigator navigator
    required property AuthController authController
    required property string appName
    // The server this screen signs in to (API_URL).
    required property string serverAddress

    LoginForm {
        id: form
        controller: page.authController
    }

    header: ToolBar {
        Material.elevation: 1
        Label {
            anchors.centerIn: parent
            text: "Iniciar Sesión"
            font.pixelSize: Theme.textTitle
            ContrastCheck.kind: ContrastCheck.Text
            font.weight: Font.Medium
        }
    }

    BusyIndicator {
        objectName: "busyIndicator"
        anchors.centerIn: parent
        running: page.authController.isLoading
        visible: running
    }

    Flickable {
        objectName: "form"
        anchors.fill: parent
        visible: !page.authController.isLoading
        contentHeight: column.implicitHeight + 64
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(page.width - 48, 400)
            x: (page.width - width) / 2
            y: 32
            spacing: 0

            Image {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredHeight: 200
                Layout.preferredWidth: 200
                source: Theme.logo
                sourceSize.height: 400
                fillMode: Image.PreserveAspectFit
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.appName
                font.pixelSize: Theme.textDisplay
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
                color: Material.accent
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                objectName: "formHeading"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.codeStep ? "Código de verificación" : "Bienvenido"
                font.pixelSize: Theme.textHeadline
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.codeStep
                      ? "Escribe el código de seis dígitos de tu aplicación de autenticación para " + form.email + "."
                      : "Inicia sesión con tu cuenta"
                color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
            }
            Item { Layout.preferredHeight: 32 }

            // The code step: six digits by keyboard, Enter signs in.
            OutlinedField {
                id: code
                objectName: "codeField"
                Layout.fillWidth: true
                visible: page.codeStep
                label: "Código de verificación"
                icon: "pin"
                inputMethodHints: Qt.ImhDigitsOnly
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                maximumLength: 6
                Accessible.name: "Código de verificación"
                text: form.code
                onTextChanged: form.code = text
                onAccepted: form.submit()
                onVisibleChanged: if (visible) { forceActiveFocus(); selectAll() }
            }
            Label {
                objectName: "codeError"
                visible: page.codeStep && form.codeError !== ""
                text: form.codeError
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
            }

            OutlinedField {
                id: email
                objectName: "emailField"
                visible: !page.codeStep
                Layout.fillWidth: true
                label: "Usuario"
                icon: "mail_outline"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: form.email
                Component.onCompleted: forceActiveFocus()
                onTextChanged: form.email = text
            }
            Label {
                objectName: "emailError"
                visible: !page.codeStep && form.emailError !== ""
                text: form.emailError
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
            }
            Item { Layout.preferredHeight: 16; visible: !page.codeStep }

            OutlinedField {
                id: password
                objectName: "passwordField"
                visible: !page.codeStep
                Layout.fillWidth: true
                label: "Contraseña"
                icon: "lock_outline"
                echoMode: page.authController.showPassword ? TextInput.Normal : TextInput.Password
                trailingIcon: page.authController.showPassword ? "visibility" : "visibility_off"
                trailingObjectName: "showPasswordButton"
                trailingToolTip: page.authController.showPassword ? "Ocultar contraseña" : "Mostrar contraseña"
                text: form.password
                onTextChanged: form.password = text
                onAccepted: form.submit()
                onTrailingClicked: page.authController.toggleShowPassword()
            }
            Label {
                objectName: "passwordError"
                visible: !page.codeStep && form.passwordError !== ""
                text: form.passwordError
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
            }
            Item { Layout.preferredHeight: 24 }

            FilledButton {
                id: loginButton
                objectName: "loginButton"
                Layout.fillWidth: true
                text: page.codeStep ? "Verificar" : "Iniciar sesión"
                iconName: page.codeStep ? "verified_user" : "login"
                onClicked: form.submit()
            }
            Item { Layout.preferredHeight: 16 }
            Button {
                Layout.alignment: Qt.AlignHCenter
                visible: !page.codeStep
                flat: true
                text: "¿Olvidaste tu contraseña?"
            }
            Button {
                objectName: "codeBackButton"
                Layout.alignment: Qt.AlignHCenter
                visible: page.codeStep
                flat: true
                text: "Usar otra cuenta"
                onClicked: {
                    form.back()
                    email.forceActiveFocus()
                }
            }
            Item { Layout.preferredHeight: 8 }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: Material.dividerColor
            }
            Item { Layout.preferredHeight: 8 }
            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                MaterialIcon {
                    ContrastCheck.kind: ContrastCheck.Symbol
                    name: "dns"
                    size: 20
                    color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
                }
                Label {
                    objectName: "serverAddress"
                    Layout.fillWidth: true
                    elide: Text.ElideMiddle
                    text: page.serverAddress
                    color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
                }
                Button {
                    objectName: "changeServerButton"
                    flat: true
                    text: "Cambiar servidor"
                    onClicked: page.authController.changeServer()
                }
            }
        }
    }
}
