pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Devices

// The selected device's name, model and category; the identifier is shown, not edited.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Editar Dispositivo"

    required property Navigator navigator
    required property DeviceFormController deviceFormController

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
                text: "Editar Dispositivo"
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
        visible: !page.deviceFormController.hasDevice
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
            text: "Vuelve al mapa, elige un dispositivo y abre este formulario desde sus opciones."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
    }

    ShadowCard {
        id: card
        visible: page.deviceFormController.hasDevice
        anchors.top: parent.top
        anchors.topMargin: Theme.spacing
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(page.width - 2 * Theme.spacing, 500)
        height: Math.min(page.height - 2 * Theme.spacing, column.implicitHeight + 2 * Theme.spacingLarge)
        radius: Theme.radius

        ScrollView {
            id: scroll
            anchors.fill: parent
            anchors.margins: Theme.spacingLarge
            contentWidth: availableWidth

            ColumnLayout {
                id: column
                width: scroll.availableWidth
                spacing: Theme.spacing

                Label {
                    text: "Editar Dispositivo"
                    font.pixelSize: Theme.textHeadline
                    ContrastCheck.kind: ContrastCheck.Text
                    Layout.fillWidth: true
                    Layout.bottomMargin: Theme.spacingSmall
                }
                OutlinedField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingSmall
                    label: "Nombre del Dispositivo"
                    surfaceColor: card.color
                    text: page.deviceFormController.name
                    onTextEdited: page.deviceFormController.name = text
                }
                OutlinedField {
                    objectName: "uniqueIdField"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingSmall
                    label: "IMEI"
                    surfaceColor: card.color
                    enabled: false
                    text: page.deviceFormController.uniqueId
                }
                OutlinedField {
                    objectName: "modelField"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingSmall
                    label: "Modelo"
                    surfaceColor: card.color
                    text: page.deviceFormController.model
                    onTextEdited: page.deviceFormController.model = text
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingSmall
                    spacing: 2
                    Label {
                        text: "Categoría"
                        font.pixelSize: Theme.textCaption
                        ContrastCheck.kind: ContrastCheck.Text
                        color: Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
                        leftPadding: Theme.spacingTiny
                    }
                    ComboBox {
                        objectName: "categoryBox"
                        Accessible.name: "Categoría: " + displayText
                        Layout.fillWidth: true
                        model: page.deviceFormController.categories
                        textRole: "name"
                        valueRole: "value"
                        currentIndex: page.deviceFormController.selectedCategoryIndex
                        displayText: currentIndex < 0 ? "" : currentText
                        onActivated: page.deviceFormController.setCategory(currentValue)
                    }
                }
                FilledButton {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacingSmall
                    text: "Salvar"
                    blockedReason: page.deviceFormController.saveReason
                    onClicked: page.deviceFormController.submit()
                }
            }
        }
    }
}
