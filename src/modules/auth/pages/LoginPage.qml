import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Forms

// Sign-in: e-mail and password; the controller runs the flow and its messages.
Page {
    id: page

    required property QtObject navigator
    required property var routeArguments
    required property QtObject authController
    required property string appName

    LoginForm {
        id: form
        controller: page.authController
    }

    header: ToolBar {
        Material.elevation: 1
        Label {
            anchors.centerIn: parent
            text: "Iniciar Sesión"
            font.pixelSize: 20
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
                source: "logo.svg"
                sourceSize.height: 400
                fillMode: Image.PreserveAspectFit
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.appName
                font.pixelSize: 28
                font.bold: true
                color: Material.primary
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Bienvenido"
                font.pixelSize: 24
                font.bold: true
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Inicia sesión con tu cuenta"
                color: Material.color(Material.Grey, Material.Shade600)
            }
            Item { Layout.preferredHeight: 32 }

            TextField {
                id: email
                objectName: "emailField"
                Layout.fillWidth: true
                placeholderText: "Usuario"
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: form.email
                onTextChanged: form.email = text
            }
            Label {
                objectName: "emailError"
                visible: form.emailError !== ""
                text: form.emailError
                color: Material.color(Material.Red)
                font.pixelSize: 12
            }
            Item { Layout.preferredHeight: 16 }

            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: password
                    objectName: "passwordField"
                    Layout.fillWidth: true
                    placeholderText: "Contraseña"
                    echoMode: page.authController.showPassword ? TextInput.Normal : TextInput.Password
                    text: form.password
                    onTextChanged: form.password = text
                    onAccepted: form.submit()
                }
                ToolButton {
                    objectName: "showPasswordButton"
                    text: page.authController.showPassword ? "\u25C9" : "\u25CE"
                    onClicked: page.authController.toggleShowPassword()
                    ToolTip.visible: hovered
                    ToolTip.text: page.authController.showPassword ? "Ocultar contraseña" : "Mostrar contraseña"
                }
            }
            Label {
                objectName: "passwordError"
                visible: form.passwordError !== ""
                text: form.passwordError
                color: Material.color(Material.Red)
                font.pixelSize: 12
            }
            Item { Layout.preferredHeight: 24 }

            Button {
                objectName: "loginButton"
                Layout.fillWidth: true
                text: "Iniciar sesión"
                highlighted: true
                font.pixelSize: 16
                topPadding: 16
                bottomPadding: 16
                onClicked: form.submit()
            }
            Item { Layout.preferredHeight: 16 }
            Button {
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: "¿Olvidaste tu contraseña?"
            }
        }
    }
}
