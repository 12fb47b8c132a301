pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Ui

// "Historial de alarmas": every alarm of the session, newest first: its device, what it was,
// where, when it came and when it was answered and from where.
Dialog {
    id: dialog
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    required property AlarmHistoryModel history

    objectName: "alarmHistoryDialog"
    title: "Historial de alarmas"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(620, (parent ? parent.width : 620) - 32)
    height: Math.min(560, (parent ? parent.height : 560) - 32)

    footer: DialogButtonBox {
        Button {
            id: closeButton
            objectName: "historyCloseButton"
            text: "Cerrar"
            flat: true
            onClicked: dialog.close()
            FocusRing { shown: closeButton.visualFocus }
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        clip: true
        spacing: Theme.spacingSmall
        model: dialog.history
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: "Alarmas de la sesión"
        ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar el historial";}
        delegate: ColumnLayout {
            id: entry
            objectName: "historyRow"
            required property string deviceName
            required property string alarmText
            required property string placeText
            required property string cameText
            required property string answerText
            required property bool answered
            width: ListView.view.width
            spacing: 2
            Accessible.role: Accessible.ListItem
            Accessible.name: entry.deviceName + ", " + entry.alarmText + ", " + entry.cameText
                             + ", " + entry.answerText
            RowLayout {
                Layout.fillWidth: true
                Label { text: entry.deviceName; font.bold: true; ContrastCheck.kind: ContrastCheck.Text }
                Label {
                    Layout.fillWidth: true
                    text: entry.alarmText
                    color: Theme.readable(Theme.red, dialog.Material.theme === Material.Dark)
                    ContrastCheck.kind: ContrastCheck.Text
                    elide: Text.ElideRight
                }
                Label {
                    text: entry.cameText
                    font.pixelSize: Theme.textCaption
                    color: Qt.rgba(dialog.Material.foreground.r, dialog.Material.foreground.g, dialog.Material.foreground.b, 0.72)
                    ContrastCheck.kind: ContrastCheck.Text
                }
            }
            Label {
                Layout.fillWidth: true
                text: entry.placeText
                font.pixelSize: Theme.textCaption
                color: Qt.rgba(dialog.Material.foreground.r, dialog.Material.foreground.g, dialog.Material.foreground.b, 0.72)
                elide: Text.ElideRight
                ContrastCheck.kind: ContrastCheck.Text
            }
            Label {
                objectName: "historyAnswer"
                Layout.fillWidth: true
                text: entry.answerText
                font.pixelSize: Theme.textCaption
                font.weight: Font.Medium
                color: entry.answered ? Theme.readable(Theme.green, dialog.Material.theme === Material.Dark) : dialog.Material.foreground
                ContrastCheck.kind: ContrastCheck.Text
            }
        }
        Label {
            anchors.centerIn: parent
            visible: list.count === 0
            text: "Aún no llegan alarmas en esta sesión."
            color: Qt.rgba(dialog.Material.foreground.r, dialog.Material.foreground.g, dialog.Material.foreground.b, 0.72)
            ContrastCheck.kind: ContrastCheck.Text
        }
    }
}
