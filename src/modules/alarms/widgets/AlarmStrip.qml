pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Ui

// "Alarmas sin atender": the critical alarms still ringing, newest first, each with its
// device, what it is, when it came and "Atender". Shows the newest three and how many more,
// and "Sin sonido" while the ring cannot be played.
ShadowCard {
    id: strip

    required property AlarmDesk alarmDesk

    readonly property int shownRows: 3

    visible: strip.alarmDesk.count > 0
    implicitWidth: 660
    implicitHeight: column.implicitHeight + Theme.spacingSmall * 2
    radius: Theme.radius
    elevation: 4
    border.width: 2
    border.color: Theme.red

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        anchors.leftMargin: Theme.spacingMedium
        anchors.rightMargin: Theme.spacingMedium
        spacing: Theme.spacingTiny

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingSmall
            MaterialIcon {
                ContrastCheck.kind: ContrastCheck.Symbol
                name: strip.alarmDesk.settings.muted ? "notifications_off" : "notification_important"
                size: 20
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            }
            Label {
                objectName: "alarmStripTitle"
                Layout.fillWidth: true
                text: "Alarmas sin atender (" + strip.alarmDesk.count + ")"
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                font.weight: Font.Bold
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            }
            Label {
                visible: strip.alarmDesk.settings.muted
                text: "Silenciadas"
                font.pixelSize: Theme.textCaption
                ContrastCheck.kind: ContrastCheck.Text
                color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72)
            }
            // The ring could not be played: the dispatcher must watch the strip.
            Row {
                objectName: "alarmNoSound"
                visible: strip.alarmDesk.soundFailing && !strip.alarmDesk.settings.muted
                spacing: Theme.spacingTiny
                Accessible.role: Accessible.StaticText
                Accessible.name: noSound.text
                MaterialIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "volume_off"
                    size: 16
                    color: Theme.red
                }
                Label {
                    id: noSound
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Sin sonido"
                    font.pixelSize: Theme.textCaption
                    font.weight: Font.Bold
                    color: Theme.red
                }
            }
        }

        Repeater {
            model: strip.alarmDesk.alarms
            delegate: RowLayout {
                id: alarmRow
                objectName: "alarmRow"

                required property int index
                required property string deviceName
                required property string alarmText
                required property string timeText

                visible: alarmRow.index < strip.shownRows
                Layout.fillWidth: true
                spacing: Theme.spacingMedium

                Label {
                    objectName: "alarmDevice"
                    Layout.preferredWidth: 140
                    text: alarmRow.deviceName
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                Label {
                    objectName: "alarmText"
                    Layout.fillWidth: true
                    text: alarmRow.alarmText
                    elide: Text.ElideRight
                }
                Label {
                    text: alarmRow.timeText
                    font.pixelSize: Theme.textCaption
                    ContrastCheck.kind: ContrastCheck.Text
                    color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72)
                }
                FilledButton {
                    objectName: "answerButton"
                    text: "Atender"
                    fill: Theme.red
                    font.pixelSize: Theme.textBodySmall
                    topPadding: Theme.spacingSmall
                    bottomPadding: Theme.spacingSmall
                    leftPadding: Theme.spacing
                    rightPadding: Theme.spacing
                    Accessible.name: "Atender la alarma de " + alarmRow.deviceName
                    onClicked: strip.alarmDesk.answer(alarmRow.index)
                }
            }
        }

        Label {
            objectName: "alarmMore"
            visible: strip.alarmDesk.count > strip.shownRows
            text: "y " + (strip.alarmDesk.count - strip.shownRows) + " más"
            font.pixelSize: Theme.textCaption
            ContrastCheck.kind: ContrastCheck.Text
            color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72)
        }
    }
}
