import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Commands

// Engine stop and resume of the selected device: what to know first, then the engine card.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Comandos"

    required property Navigator navigator
    required property DevicesController devicesController
    required property CommandsController commandsController

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacingTiny
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                Accessible.onPressAction: page.navigator.back()
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Apagado de motor"
                font.pixelSize: Theme.textTitle
                ContrastCheck.kind: ContrastCheck.Text
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    ColumnLayout {
        objectName: "noDeviceMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !page.commandsController.hasDevice
        spacing: Theme.spacingMedium
        MaterialIcon {
            ContrastCheck.kind: ContrastCheck.Symbol
            Layout.alignment: Qt.AlignHCenter
            name: "touch_app"
            size: 48
            color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "No hay ningún dispositivo seleccionado."
            font.pixelSize: Theme.textSubtitle
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Vuelve al mapa, elige un dispositivo y abre este control desde sus opciones."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        visible: page.commandsController.hasDevice
        contentWidth: availableWidth

        ColumnLayout {
            x: (scroll.availableWidth - width) / 2
            width: Math.min(scroll.availableWidth - 32, 720)
            spacing: Theme.spacing

            Item { Layout.preferredHeight: 0 }
            InfoPanel { Layout.fillWidth: true }
            CustomEngainePanel {
                Layout.fillWidth: true
                devicesController: page.devicesController
                commandsController: page.commandsController
            }
            Item { Layout.preferredHeight: 0 }
        }
    }
}
