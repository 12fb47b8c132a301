import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Setup
import Velmo.Ui

// "Conectar con el servidor": the address of the tracking server, tried and kept. The
// controller checks, tries and saves; the page only lays out what it says.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Conectar con el servidor"

    required property Navigator navigator
    required property ServerSetupController serverSetupController

    header: ToolBar {
        Material.elevation: 1
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Volver"
            visible: page.serverSetupController.canGoBack
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
            onClicked: page.serverSetupController.goBack()
            ToolTip.visible: hovered
            ToolTip.text: "Volver"
        }
        Label {
            anchors.centerIn: parent
            text: "Conectar con el servidor"
            font.pixelSize: Theme.textTitle
            ContrastCheck.kind: ContrastCheck.Text
            font.weight: Font.Medium
        }
    }

    Flickable {
        objectName: "form"
        anchors.fill: parent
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
                Layout.preferredHeight: 160
                Layout.preferredWidth: 160
                source: Theme.logo
                sourceSize.height: 320
                fillMode: Image.PreserveAspectFit
            }
            Item { Layout.preferredHeight: 16 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Servidor de rastreo"
                font.pixelSize: Theme.textHeadline
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            Item { Layout.preferredHeight: 8 }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Escribe la dirección del servidor que te dio tu proveedor de rastreo."
                color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
            }
            Item { Layout.preferredHeight: 16 }

            Label {
                objectName: "problemText"
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.WordWrap
                text: page.serverSetupController.problem
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            }
            Item { Layout.preferredHeight: 16; visible: page.serverSetupController.problem !== "" }

            OutlinedField {
                id: addressField
                objectName: "addressField"
                Layout.fillWidth: true
                focus: true
                label: "Dirección del servidor"
                icon: "dns"
                placeholderText: activeFocus ? "https://rastreo.ejemplo.com" : ""
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                text: page.serverSetupController.address
                onTextChanged: page.serverSetupController.address = text
                onAccepted: page.serverSetupController.saveAndContinue()
                Component.onCompleted: forceActiveFocus()
            }
            Label {
                objectName: "addressError"
                Layout.fillWidth: true
                visible: text !== ""
                wrapMode: Text.WordWrap
                text: page.serverSetupController.addressError
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
            }
            Item { Layout.preferredHeight: 16 }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingSmall
                visible: page.serverSetupController.testing || page.serverSetupController.probeMessage !== ""
                BusyIndicator {
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: 24
                    padding: 0
                    running: page.serverSetupController.testing
                    visible: running
                }
                MaterialIcon {
                    ContrastCheck.kind: ContrastCheck.Symbol
                    visible: !page.serverSetupController.testing
                    name: page.serverSetupController.probeSucceeded ? "check_circle" : "error_outline"
                    size: 22
                    color: Theme.readable(page.serverSetupController.probeSucceeded ? Theme.green
                                                                                    : Theme.red,
                                          Material.theme === Material.Dark)
                }
                Label {
                    objectName: "probeMessage"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: page.serverSetupController.testing ? "Probando la conexión…"
                                                             : page.serverSetupController.probeMessage
                }
            }
            Item {
                Layout.preferredHeight: 16
                visible: page.serverSetupController.testing || page.serverSetupController.probeMessage !== ""
            }

            Button {
                id: testButton
                objectName: "testButton"
                Layout.fillWidth: true
                text: "Probar conexión"
                flat: false
                font.pixelSize: Theme.textBody
                topPadding: 14
                bottomPadding: 14
                enabled: !page.serverSetupController.testing && !page.serverSetupController.saving
                contentItem: ButtonLabel { icon: "wifi_tethering"; text: testButton.text; font: testButton.font; color: testButton.Material.foreground }
                onClicked: page.serverSetupController.testConnection()
                Keys.onReturnPressed: page.serverSetupController.testConnection()
            }
            Item { Layout.preferredHeight: 12 }
            FilledButton {
                id: saveButton
                objectName: "saveButton"
                Layout.fillWidth: true
                text: "Guardar y continuar"
                enabled: !page.serverSetupController.saving
                iconName: "arrow_forward"
                onClicked: page.serverSetupController.saveAndContinue()
                Keys.onReturnPressed: page.serverSetupController.saveAndContinue()
            }
            Label {
                objectName: "saveError"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacingSmall
                visible: text !== ""
                wrapMode: Text.WordWrap
                text: page.serverSetupController.saveError
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            }
        }
    }
}
