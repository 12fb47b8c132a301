pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Reports

// The events of the report, one card each with its coloured icon, and their count; a tap shows
// the event's position.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Eventos"

    required property Navigator navigator
    required property ReportsController reportsController

    header: ReportAppBar {
        title: "Eventos"
        exportFileName: page.reportsController.exportFileName("events")
        exportFolder: page.reportsController.exportFolder()
        exportEnabled: page.reportsController.eventCount > 0
        onBackRequested: page.navigator.back()
        onExportChosen: (file) => page.reportsController.exportReport("events", file)
    }

    BusyIndicator {
        objectName: "progress"
        anchors.centerIn: parent
        running: page.reportsController.isLoading
        visible: running
    }
    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: !page.reportsController.isLoading && page.reportsController.eventCount === 0
        text: "No hay eventos"
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        visible: !page.reportsController.isLoading && page.reportsController.eventCount > 0
        spacing: Theme.spacingSmall
        ListView {
            id: list
            objectName: "eventList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: Theme.spacingSmall
            clip: true
            model: page.reportsController.events
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los eventos";}
            delegate: ShadowCard {
                id: card
                required property int index
                required property string title
                required property string timeText
                required property string eventColor
                required property string eventIcon
                required property string eventTint

                objectName: "eventCard"
                width: list.width
                height: 64
                radius: Theme.radius
                elevation: 2

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        page.reportsController.showEvent(card.index)
                        page.navigator.toNamed("/reports/event")
                    }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingMedium
                    anchors.rightMargin: Theme.spacingMedium
                    spacing: Theme.spacingMedium
                    Rectangle {
                        width: 40; height: 40; radius: 20
                        color: card.eventTint
                        MaterialIcon {
                            ContrastCheck.kind: ContrastCheck.Symbol
                            anchors.centerIn: parent
                            name: card.eventIcon
                            color: Theme.readable(card.eventColor, Material.theme === Material.Dark)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label { objectName: "eventTitle"; text: card.title; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: card.timeText; opacity: 0.7 }
                    }
                    MaterialIcon { name: "chevron_right"; color: Material.foreground; ContrastCheck.kind: ContrastCheck.Symbol }
                }
            }
        }
        Label {
            objectName: "eventTotal"
            text: "Total eventos: " + page.reportsController.eventCount
            font.bold: true
        }
    }
}
