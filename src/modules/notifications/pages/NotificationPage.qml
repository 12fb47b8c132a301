pragma ComponentBehavior: Bound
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
    // What a screen reader says for the screen.
    Accessible.name: "Regla de notificación"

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
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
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

                // The server's channels; those this client needs are ticked and fixed.
                Label { text: "Canales"; font.weight: Font.Medium; ContrastCheck.kind: ContrastCheck.Text }
                Flow {
                    objectName: "channelBoxes"
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall
                    Repeater {
                        model: form.channels
                        delegate: CheckBox {
                            id: channelBox
                            required property notificationChoice modelData
                            objectName: "channel_" + channelBox.modelData.key
                            text: channelBox.modelData.label
                            checked: channelBox.modelData.checked
                            enabled: !channelBox.modelData.locked
                            Accessible.name: channelBox.modelData.label
                            ToolTip.visible: channelBox.modelData.locked && channelBox.hovered
                            ToolTip.text: "Esta aplicación recibe las notificaciones por este canal"
                            onToggled: form.setChannel(channelBox.modelData.key, channelBox.checked)
                        }
                    }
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
                        Accessible.name: "Aplicar a todos los dispositivos"
                        onToggled: form.always = checked
                    }
                }

                // With the switch off: the devices the rule applies to.
                ColumnLayout {
                    objectName: "devicePicker"
                    Layout.fillWidth: true
                    visible: !form.always
                    spacing: Theme.spacingSmall
                    OutlinedField {
                        objectName: "deviceFilterField"
                        Layout.fillWidth: true
                        label: "Buscar dispositivo"
                        icon: "search"
                        surfaceColor: card.Material.dialogColor
                        text: form.deviceFilter
                        onTextEdited: form.deviceFilter = text
                    }
                    ListView {
                        objectName: "deviceList"
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.min(contentHeight, 260)
                        clip: true
                        enabled: !form.devicesLoading
                        model: form.devices
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        delegate: CheckBox {
                            id: deviceBox
                            required property notificationChoice modelData
                            width: ListView.view.width
                            objectName: "deviceBox"
                            text: deviceBox.modelData.label
                            checked: deviceBox.modelData.checked
                            Accessible.name: deviceBox.modelData.label
                            onToggled: form.setDevice(deviceBox.modelData.key, deviceBox.checked)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        BusyIndicator {
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            running: form.devicesLoading
                            visible: running
                        }
                        Label {
                            objectName: "devicesLine"
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: form.devicesLine
                            color: form.appliesToNothing && !form.devicesLoading
                                   ? Theme.readable(Theme.red, Material.theme === Material.Dark)
                                   : Qt.rgba(Material.foreground.r, Material.foreground.g, Material.foreground.b, 0.72)
                            font.pixelSize: Theme.textBodySmall
                            ContrastCheck.kind: ContrastCheck.Text
                        }
                    }
                }

                FilledButton {
                    id: saveButton
                    objectName: "saveButton"
                    Layout.fillWidth: true
                    text: form.isEditing ? "Actualizar" : "Guardar"
                    enabled: !form.saving
                    blockedReason: page.notificationsController.editReason
                    iconName: form.isEditing ? "save" : "add"
                    onClicked: form.save()
                }
            }
        }
    }
}
