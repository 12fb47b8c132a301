import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Auth
import Velmo.Ui

// Who is signed in, sign-out and the password change; the controller holds the fields.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Cuenta"

    required property Navigator navigator
    required property AuthController authController

    // Taken when the screen is built; later changes of the user are not followed.
    property string userName
    property string userEmail
    Component.onCompleted: {
        userName = authController.userName
        userEmail = authController.userEmail
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label { text: "Cuenta"; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true

        ColumnLayout {
            id: column
            width: Math.min(page.width - 48, 500)
            x: (page.width - width) / 2
            y: 24
            spacing: 0

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 100; height: 100; radius: 50
                color: Material.color(Material.Indigo)
                MaterialIcon { anchors.centerIn: parent; name: "person"; size: 50; color: Theme.onPrimary; ContrastCheck.kind: ContrastCheck.Symbol }
            }
            Item { Layout.preferredHeight: 20 }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: page.userName
                font.pixelSize: Theme.textHeadline
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            Item { Layout.preferredHeight: 8 }
            Label { Layout.alignment: Qt.AlignHCenter; text: page.userEmail; font.pixelSize: Theme.textBody; ContrastCheck.kind: ContrastCheck.Text }
            Item { Layout.preferredHeight: 40 }
            FilledButton {
                id: logoutButton
                objectName: "logoutButton"
                Layout.fillWidth: true
                text: "Cerrar Sesión"
                iconName: "logout"
                onClicked: page.authController.startLogout()
            }
            Item { Layout.preferredHeight: 40 }
            Pane {
                id: passwordCard
                Layout.fillWidth: true
                Material.elevation: 6
                padding: Theme.spacingLarge
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Label { text: "Cambiar contraseña"; font.pixelSize: Theme.textTitle; font.bold: true; ContrastCheck.kind: ContrastCheck.Text }
                    Item { Layout.preferredHeight: 20 }
                    OutlinedField {
                        objectName: "newPasswordField"
                        Layout.fillWidth: true
                        label: "Nueva contraseña"
                        icon: "lock_outline"
                        surfaceColor: passwordCard.Material.backgroundColor
                        echoMode: TextInput.Password
                        text: page.authController.newPassword
                        onTextChanged: page.authController.newPassword = text
                    }
                    Item { Layout.preferredHeight: 16 }
                    OutlinedField {
                        objectName: "confirmPasswordField"
                        Layout.fillWidth: true
                        label: "Confirmar nueva contraseña"
                        icon: "lock_outline"
                        surfaceColor: passwordCard.Material.backgroundColor
                        echoMode: TextInput.Password
                        text: page.authController.confirmPassword
                        onTextChanged: page.authController.confirmPassword = text
                    }
                    Item { Layout.preferredHeight: 24 }
                    FilledButton {
                        objectName: "updatePasswordButton"
                        Layout.fillWidth: true
                        text: "Actualizar contraseña"
                        onClicked: page.authController.submitPasswordChange()
                    }
                }
            }
        }
    }
}
