pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Reports

// The stops of the report, one card each ("Parada 1", ...); a tap shows the stop's position.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Paradas"

    required property Navigator navigator
    required property ReportsController reportsController

    header: ReportAppBar {
        title: "Paradas"
        exportFileName: page.reportsController.exportFileName("stops")
        exportFolder: page.reportsController.exportFolder()
        exportEnabled: page.reportsController.stopCount > 0
        onBackRequested: page.navigator.back()
        onExportChosen: (file) => page.reportsController.exportReport("stops", file)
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
        visible: !page.reportsController.isLoading && page.reportsController.stopCount === 0
        text: "No hay paradas para mostrar"
    }
    ListView {
        id: list
        objectName: "stopList"
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        visible: !page.reportsController.isLoading && page.reportsController.stopCount > 0
        spacing: Theme.spacingMedium
        clip: true
        model: page.reportsController.stops
        ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar las paradas";}
        delegate: ShadowCard {
            id: card
            required property int index
            required property string title
            required property string startText
            required property string endText
            required property string durationText
            required property string engineHoursText
            required property string maxSpeedText
            required property string averageSpeedText
            required property string spentFuelText
            required property string startOdometerText
            required property string endOdometerText

            objectName: "stopCard"
            width: list.width
            height: content.implicitHeight + 24
            radius: Theme.radius
            elevation: 2

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    page.reportsController.showStop(card.index)
                    page.navigator.toNamed("/reports/stop")
                }
            }

            ColumnLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Theme.spacingMedium
                spacing: Theme.spacingSmall
                RowLayout {
                    MaterialIcon { name: "pause_circle"; color: Material.accent; ContrastCheck.kind: ContrastCheck.Symbol }
                    Label { objectName: "stopTitle"; text: card.title; font.bold: true }
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        spacing: 0
                        Label { text: "Inicio"; font.bold: true }
                        Label { text: card.startText; font.pixelSize: Theme.textBodySmall; ContrastCheck.kind: ContrastCheck.Text }
                    }
                    Item { Layout.fillWidth: true }
                    ColumnLayout {
                        spacing: 0
                        Label { text: "Fin"; font.bold: true }
                        Label { text: card.endText; font.pixelSize: Theme.textBodySmall; ContrastCheck.kind: ContrastCheck.Text }
                    }
                }
                MenuSeparator { Layout.fillWidth: true; padding: 0 }
                Flow {
                    Layout.fillWidth: true
                    spacing: Theme.spacingSmall
                    InfoTile { label: "Duración"; value: card.durationText }
                    InfoTile { label: "Horas motor"; value: card.engineHoursText }
                    InfoTile { label: "Vel. máxima"; value: card.maxSpeedText }
                    InfoTile { label: "Vel. promedio"; value: card.averageSpeedText }
                    InfoTile { label: "Comb. usado"; value: card.spentFuelText }
                    InfoTile { label: "Odómetro ini."; value: card.startOdometerText }
                    InfoTile { label: "Odómetro fin."; value: card.endOdometerText }
                }
            }
        }
    }
}
