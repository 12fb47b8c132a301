import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// One alarm of the fleet pane's queue: its device, what it is, how long ago, where; a click
// leads to the device, "Atender" answers it.
AbstractButton {
    id: row

    required property int index
    required property string deviceName
    required property string alarmText
    required property string ageText
    required property string placeText
    required property string accessibleText

    signal chosen(int row)
    signal answered(int row)

    objectName: "queueRow"
    height: 72
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: "Ir a la alarma: " + row.accessibleText
    onClicked: row.chosen(row.index)
    Accessible.onPressAction: row.chosen(row.index)

    background: Rectangle {
        readonly property color ink: row.Material.foreground
        color: row.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.06) : "transparent"
        Rectangle {
            width: 4
            height: parent.height
            color: Theme.red
        }
    }
    FocusRing { shown: row.visualFocus; gap: -2; radius: 4 }
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: RowLayout {
        spacing: Theme.spacingSmall
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacingMedium
            spacing: 2
            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "queueDevice"
                    Layout.fillWidth: true
                    text: row.deviceName
                    font.bold: true
                    elide: Text.ElideRight
                    ContrastCheck.kind: ContrastCheck.Text
                }
                Label {
                    text: row.ageText
                    font.pixelSize: Theme.textCaption
                    color: Qt.rgba(row.Material.foreground.r, row.Material.foreground.g, row.Material.foreground.b, 0.72)
                    ContrastCheck.kind: ContrastCheck.Text
                }
            }
            Label {
                Layout.fillWidth: true
                text: row.alarmText
                color: Theme.readable(Theme.red, row.Material.theme === Material.Dark)
                ContrastCheck.kind: ContrastCheck.Text
                font.pixelSize: Theme.textBodySmall
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: row.placeText
                font.pixelSize: Theme.textCaption
                color: Qt.rgba(row.Material.foreground.r, row.Material.foreground.g, row.Material.foreground.b, 0.72)
                elide: Text.ElideRight
                ContrastCheck.kind: ContrastCheck.Text
            }
        }
        FilledButton {
            objectName: "queueAnswer"
            Layout.rightMargin: Theme.spacingSmall
            text: "Atender"
            fill: Theme.red
            font.pixelSize: Theme.textBodySmall
            topPadding: Theme.spacingSmall
            bottomPadding: Theme.spacingSmall
            leftPadding: Theme.spacingMedium
            rightPadding: Theme.spacingMedium
            Accessible.name: "Atender la alarma de " + row.deviceName
            onClicked: row.answered(row.index)
        }
    }
}
