import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Notifications

// The rule form: a new rule, or the rule chosen on the list. Its state is the page's own
// NotificationForm, made afresh each time the form opens.
Page {
    id: page

    required property Navigator navigator
    required property NotificationsControllers notificationsController

    NotificationForm {
        id: form
        controller: page.notificationsController
        navigator: page.navigator
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; text: "\u2190"; Accessible.name: "Volver"; onClicked: page.navigator.back() }
            Label { text: form.title; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: card.implicitHeight + 48
        clip: true

        Pane {
            id: card
            width: Math.min(page.width - 48, 560)
            x: (page.width - width) / 2
            y: 24
            Material.elevation: 4
            padding: Theme.spacingLarge

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.spacing

                Label { text: "Tipo"; font.weight: Font.Medium }
                ComboBox {
                    objectName: "typeBox"
                    Layout.fillWidth: true
                    model: form.typeLabels
                    currentIndex: form.typeIndex
                    onActivated: index => form.pickType(index)
                }

                Label { visible: form.showAlarm; text: "Tipo de alarma"; font.weight: Font.Medium }
                ComboBox {
                    objectName: "alarmBox"
                    visible: form.showAlarm
                    Layout.fillWidth: true
                    model: form.alarmLabels
                    currentIndex: form.alarmIndex
                    onActivated: index => form.pickAlarm(index)
                }

                OutlinedField {
                    objectName: "descriptionField"
                    Layout.fillWidth: true
                    label: "Descripción"
                    icon: "description"
                    text: form.description
                    onTextEdited: form.description = text
                }

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "Aplicar a todos los dispositivos"
                        wrapMode: Text.WordWrap
                    }
                    Switch {
                        objectName: "alwaysSwitch"
                        checked: form.always
                        onToggled: form.always = checked
                    }
                }

                FilledButton {
                    id: saveButton
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    text: form.isEditing ? "Actualizar" : "Guardar"
                    enabled: !form.saving
                    iconName: form.isEditing ? "save" : "add"
                    onClicked: form.save()
                }
            }
        }
    }
}
