pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Reports

// The summary of the report: one card per record, a row per value.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Resumen"

    required property Navigator navigator
    required property ReportsController reportsController

    header: ReportAppBar {
        title: "Resumen"
        exportFileName: page.reportsController.exportFileName("summarys")
        exportFolder: page.reportsController.exportFolder()
        exportEnabled: page.reportsController.summaryCount > 0
        onBackRequested: page.navigator.back()
        onExportChosen: (file) => page.reportsController.exportReport("summarys", file)
    }

    component SummaryRow: RowLayout {
        id: row
        property string icon
        property string label
        property string value
        Layout.fillWidth: true
        spacing: Theme.spacingMedium
        MaterialIcon { name: row.icon; size: 20; color: Material.accent; ContrastCheck.kind: ContrastCheck.Symbol }
        Label { Layout.fillWidth: true; text: row.label; font.weight: Font.DemiBold }
        Label { text: row.value; font.bold: true }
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
        visible: !page.reportsController.isLoading && page.reportsController.summaryCount === 0
        text: "No hay resúmenes para mostrar"
    }
    ListView {
        id: list
        objectName: "summaryList"
        anchors.fill: parent
        anchors.margins: Theme.spacingMedium
        visible: !page.reportsController.isLoading && page.reportsController.summaryCount > 0
        spacing: Theme.spacingMedium
        clip: true
        model: page.reportsController.summarys
        ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar el resumen";}
        delegate: ShadowCard {
            id: card
            required property string deviceName
            required property string startText
            required property string endText
            required property string distanceText
            required property string startOdometerText
            required property string endOdometerText
            required property string averageSpeedText
            required property string maxSpeedText
            required property string engineHoursText
            required property string spentFuelText

            objectName: "summaryCard"
            width: list.width
            height: content.implicitHeight + 24
            radius: Theme.radius
            elevation: 2

            ColumnLayout {
                id: content
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Theme.spacingMedium
                spacing: Theme.spacingSmall
                SummaryRow { icon: "directions_car"; label: "Dispositivo"; value: card.deviceName }
                SummaryRow { icon: "play_arrow"; label: "Inicio"; value: card.startText }
                SummaryRow { icon: "stop"; label: "Fin"; value: card.endText }
                MenuSeparator { Layout.fillWidth: true; padding: 0 }
                SummaryRow { icon: "route"; label: "Distancia"; value: card.distanceText }
                SummaryRow { icon: "speed"; label: "Odómetro inicial"; value: card.startOdometerText }
                SummaryRow { icon: "speed"; label: "Odómetro final"; value: card.endOdometerText }
                MenuSeparator { Layout.fillWidth: true; padding: 0 }
                SummaryRow { icon: "timer"; label: "Velocidad promedio"; value: card.averageSpeedText }
                SummaryRow { icon: "flash_on"; label: "Velocidad máxima"; value: card.maxSpeedText }
                SummaryRow { icon: "engineering"; label: "Horas de motor"; value: card.engineHoursText }
                SummaryRow { icon: "local_gas_station"; label: "Combustible usado"; value: card.spentFuelText }
            }
        }
    }
}
