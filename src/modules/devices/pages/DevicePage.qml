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

    required property Navigator navigator
    required property DeviceFormController deviceFormController

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label {
                Layout.fillWidth: true
                text: "Editar Dispositivo"
                font.pixelSize: 20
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
        spacing: 12
        MaterialIcon {
            Layout.alignment: Qt.AlignHCenter
            name: "touch_app"
            size: 48
            color: Material.hintTextColor
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "No hay ningún dispositivo seleccionado."
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Vuelve al mapa, elige un dispositivo y abre este formulario desde sus opciones."
            font.pixelSize: 16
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
                    font.pixelSize: 24
                    Layout.fillWidth: true
                    Layout.bottomMargin: Theme.spacingSmall
                }
                OutlinedField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    label: "Nombre del Dispositivo"
                    surfaceColor: card.color
                    text: page.deviceFormController.name
                    onTextEdited: page.deviceFormController.name = text
                }
                OutlinedField {
                    objectName: "uniqueIdField"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    label: "IMEI"
                    surfaceColor: card.color
                    enabled: false
                    text: page.deviceFormController.uniqueId
                }
                OutlinedField {
                    objectName: "modelField"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    label: "Modelo"
                    surfaceColor: card.color
                    text: page.deviceFormController.model
                    onTextEdited: page.deviceFormController.model = text
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 2
                    Label {
                        text: "Categoría"
                        font.pixelSize: 12
                        color: Material.hintTextColor
                        leftPadding: 4
                    }
                    ComboBox {
                        objectName: "categoryBox"
                        Layout.fillWidth: true
                        model: page.deviceFormController.categories
                        textRole: "name"
                        valueRole: "value"
                        currentIndex: page.deviceFormController.selectedCategoryIndex
                        displayText: currentIndex < 0 ? "" : currentText
                        onActivated: page.deviceFormController.setCategory(currentValue)
                    }
                }
                Button {
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 50
                    Layout.topMargin: 8
                    text: "Salvar"
                    highlighted: true
                    Material.accent: Material.color(Material.Indigo)
                    font.pixelSize: 16
                    font.bold: true
                    font.capitalization: Font.MixedCase
                    onClicked: page.deviceFormController.submit()
                }
            }
        }
    }
}
