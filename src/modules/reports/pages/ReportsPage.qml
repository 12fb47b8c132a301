pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Reports
import Velmo.Ui

// The report form: the period (quick choices and two date-time fields) and the five reports.
// A report starts for the selected device and its screen opens at once.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Reportes"

    required property Navigator navigator
    required property ReportsController reportsController
    required property DatesFormController datesFormController

    function _handleReportRequest(kind, route) {
        if (page.reportsController.requestReport(kind, page.datesFormController.fullStartDateTime,
                                                 page.datesFormController.fullEndDateTime))
            page.navigator.toNamed(route)
    }

    header: ReportAppBar {
        title: "Reportes"
        onBackRequested: page.navigator.back()
    }

    Flickable {
        id: scroll
        readonly property real availableWidth: width
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar el formulario";}

        ColumnLayout {
            id: column
            // At most a form's width, centred, however wide the window.
            width: Math.min(scroll.availableWidth, Theme.formWidth)
            x: (scroll.availableWidth - width) / 2
            spacing: Theme.spacing

            Item { Layout.preferredHeight: 0 }
            Label {
                Layout.leftMargin: Theme.spacing
                text: "Selecciona fecha y hora"
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            QuickDateSelector {
                objectName: "quickDateSelector"
                Layout.leftMargin: Theme.spacing
                controller: page.datesFormController
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing
                Layout.rightMargin: Theme.spacing
                spacing: Theme.spacingMedium
                DateTimePickerField {
                    objectName: "startField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Inicio"
                    valueText: page.datesFormController.startText
                    clock: page.datesFormController
                    onPicked: (isoDay, hour, minute) =>
                              page.datesFormController.pickStart(isoDay, hour, minute)
                }
                DateTimePickerField {
                    objectName: "endField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Fin"
                    valueText: page.datesFormController.endText
                    clock: page.datesFormController
                    onPicked: (isoDay, hour, minute) =>
                              page.datesFormController.pickEnd(isoDay, hour, minute)
                }
            }
            GridLayout {
                id: buttons
                objectName: "reportButtons"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing
                Layout.rightMargin: Theme.spacing
                // As many to a row as fit with each tile at most 140 wide.
                columns: Math.max(1, Math.ceil((column.width - 32 + 12) / (140 + 12)))
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: [
                        { label: "Ruta", icon: "route", kind: "route", route: "/reports/route" },
                        { label: "Eventos", icon: "event", kind: "events", route: "/reports/events" },
                        { label: "Viajes", icon: "directions_car", kind: "trips", route: "/reports/trips" },
                        { label: "Paradas", icon: "car_crash", kind: "stops", route: "/reports/stops" },
                        { label: "Resumen", icon: "insert_drive_file", kind: "summarys",
                          route: "/reports/summarys" }
                    ]
                    ReportButton {
                        id: button
                        required property var modelData
                        objectName: "report_" + button.modelData.kind
                        Layout.fillWidth: true
                        Layout.maximumWidth: 140
                        Layout.preferredHeight: 100
                        icon: button.modelData.icon
                        label: button.modelData.label
                        onActivated: page._handleReportRequest(button.modelData.kind,
                                                               button.modelData.route)
                    }
                }
            }
            Item { Layout.preferredHeight: 8 }
        }
    }
}
