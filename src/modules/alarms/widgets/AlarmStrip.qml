pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Ui

// "Alarmas sin atender": the critical alarms still ringing, newest first, each with its
// device, what it is, how long ago it came and where the device was, and "Atender". A click on
// a row leads to its device (shown and selected whatever filter hid it). Shows the newest three
// and "y N más", which asks for the whole queue (`moreRequested`); with `expanded` the strip
// lists every alarm itself, scrolling. "Sin sonido" shows while the ring cannot be played.
ShadowCard {
    id: strip

    required property AlarmDesk alarmDesk
    // Every alarm, not only the newest three (the compact view, which has no fleet pane).
    property bool expanded: false
    readonly property int shownRows: strip.expanded ? strip.alarmDesk.count : 3
    readonly property int rowHeight: 52

    signal moreRequested()

    visible: strip.alarmDesk.count > 0
    implicitWidth: 680
    implicitHeight: column.implicitHeight + Theme.spacingSmall * 2
    radius: Theme.radius
    elevation: 4
    border.width: 2
    border.color: Theme.red
    Accessible.role: Accessible.Grouping
    Accessible.name: "Alarmas sin atender"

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

        // The rows, newest first; the expanded strip scrolls past six of them. A list view
        // makes only the rows in view (and a few beyond): alarms nobody answers keep coming in
        // a long shift, and a row for each, shown or not, would pile up.
        ListView {
            id: rows
            objectName: "alarmRows"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(strip.shownRows, strip.alarmDesk.count, 6)
                                    * (strip.rowHeight + rows.spacing)
            clip: true
            interactive: strip.expanded && strip.alarmDesk.count > 6
            boundsBehavior: Flickable.StopAtBounds
            spacing: 2
            cacheBuffer: strip.rowHeight * 2
            model: strip.alarmDesk.alarms
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar las alarmas"; visible: rows.interactive }

            delegate: AbstractButton {
                id: alarmRow
                objectName: "alarmRow"

                required property int index
                required property string deviceName
                required property string alarmText
                required property string ageText
                required property string placeText
                required property string accessibleText

                visible: alarmRow.index < strip.shownRows
                width: ListView.view.width
                height: strip.rowHeight
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: "Ir a la alarma: " + alarmRow.accessibleText
                onClicked: strip.alarmDesk.showAlarm(alarmRow.index)
                Accessible.onPressAction: strip.alarmDesk.showAlarm(alarmRow.index)

                background: Rectangle {
                    radius: 6
                    readonly property color ink: alarmRow.Material.foreground
                    color: alarmRow.hovered ? Qt.rgba(ink.r, ink.g, ink.b, 0.07) : "transparent"
                }
                FocusRing { shown: alarmRow.visualFocus; gap: 0; radius: 6 }
                HoverHandler { cursorShape: Qt.PointingHandCursor }

                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingSmall
                            Label {
                                objectName: "alarmDevice"
                                Layout.maximumWidth: 200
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
                                objectName: "alarmAge"
                                text: alarmRow.ageText
                                font.pixelSize: Theme.textCaption
                                ContrastCheck.kind: ContrastCheck.Text
                                color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72)
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: Theme.spacingTiny
                            MaterialIcon { name: "place"; size: 14; color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72) }
                            Label {
                                objectName: "alarmPlace"
                                Layout.fillWidth: true
                                text: alarmRow.placeText
                                font.pixelSize: Theme.textCaption
                                ContrastCheck.kind: ContrastCheck.Text
                                color: Qt.rgba(strip.Material.foreground.r, strip.Material.foreground.g, strip.Material.foreground.b, 0.72)
                                elide: Text.ElideRight
                            }
                        }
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
        }

        Button {
            id: more
            objectName: "alarmMore"
            visible: strip.alarmDesk.count > 3
            flat: true
            Layout.alignment: Qt.AlignLeft
            topInset: 0
            bottomInset: 0
            padding: Theme.spacingTiny
            font.pixelSize: Theme.textCaption
            font.capitalization: Font.MixedCase
            text: strip.expanded ? "Mostrar menos"
                                 : "y " + (strip.alarmDesk.count - 3) + " más"
            Accessible.name: strip.expanded ? "Mostrar solo las tres más recientes"
                                            : "Ver todas las alarmas sin atender: y "
                                              + (strip.alarmDesk.count - 3) + " más"
            onClicked: strip.moreRequested()
            Accessible.onPressAction: strip.moreRequested()
            FocusRing { shown: more.visualFocus }
        }
    }
}
