pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Reports

// The trips of the report, one card each; a tap replays the trip's route.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Viajes"

    required property Navigator navigator
    required property ReportsController reportsController

    header: ReportAppBar {
        title: "Viajes"
        exportFileName: page.reportsController.exportFileName("trips")
        exportFolder: page.reportsController.exportFolder()
        exportEnabled: page.reportsController.tripCount > 0
        onBackRequested: page.navigator.back()
        onExportChosen: (file) => page.reportsController.exportReport("trips", file)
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
        visible: !page.reportsController.isLoading && page.reportsController.tripCount === 0
        text: "No hay viajes"
    }
    ListView {
        id: list
        objectName: "tripList"
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        visible: !page.reportsController.isLoading && page.reportsController.tripCount > 0
        spacing: Theme.spacingMedium
        clip: true
        model: page.reportsController.trips
        ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los viajes";}
        delegate: ShadowCard {
            id: card
            required property int index
            required property string startText
            required property string endText
            required property string distanceText
            required property string durationText
            required property string averageSpeedText
            required property string maxSpeedText
            required property string startOdometerText
            required property string endOdometerText

            objectName: "tripCard"
            width: list.width
            height: content.implicitHeight + 24
            radius: Theme.radius
            elevation: 2

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (page.reportsController.replayTrip(card.index))
                               page.navigator.toNamed("/reports/route")
            }

            ColumnLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Theme.spacingMedium
                spacing: Theme.spacingSmall
                // The start and the end share the width equally.
                Row {
                    Layout.fillWidth: true
                    Row {
                        width: content.width / 2
                        spacing: 6
                        MaterialIcon { name: "play_arrow"; color: Theme.readable(Theme.green, Material.theme === Material.Dark); anchors.verticalCenter: parent.verticalCenter; ContrastCheck.kind: ContrastCheck.Symbol }
                        Column {
                            Label { text: "Inicio"; font.bold: true }
                            Label { objectName: "tripStart"; text: card.startText }
                        }
                    }
                    Row {
                        width: content.width / 2
                        spacing: 6
                        MaterialIcon { name: "stop"; color: Theme.readable(Theme.red, Material.theme === Material.Dark); anchors.verticalCenter: parent.verticalCenter; ContrastCheck.kind: ContrastCheck.Symbol }
                        Column {
                            Label { text: "Final"; font.bold: true }
                            Label { objectName: "tripEnd"; text: card.endText }
                        }
                    }
                }
                MenuSeparator { Layout.fillWidth: true; padding: 0 }
                Flow {
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall
                    InfoTile { label: "Distancia"; value: card.distanceText }
                    InfoTile { label: "Duración"; value: card.durationText }
                    InfoTile { label: "Vel. Promedio"; value: card.averageSpeedText }
                    InfoTile { label: "Vel. Máxima"; value: card.maxSpeedText }
                    InfoTile { label: "Odómetro Inicial"; value: card.startOdometerText }
                    InfoTile { label: "Odómetro Final"; value: card.endOdometerText }
                }
            }
        }
    }
}
