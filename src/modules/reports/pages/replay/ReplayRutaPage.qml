pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Core
import Velmo.Maps
import Velmo.Reports
import Velmo.Ui

// The route of the report drawn on the map and replayed: the replay panel at the top, the
// current position's values at the bottom, the route's totals at the top left.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Ruta"

    required property Navigator navigator
    required property ReportsController reportsController
    required property ReplayController replayController
    required property BaseMapController baseMapController
    required property ViewSettings viewSettings

    header: ReportAppBar {
        title: "Ruta"
        exportFileName: page.reportsController.exportFileName("route")
        exportFolder: page.reportsController.exportFolder()
        exportEnabled: page.reportsController.positionCount > 0
        onBackRequested: page.navigator.back()
        onExportChosen: (file) => page.reportsController.exportReport("route", file)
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
        visible: !page.reportsController.isLoading && page.reportsController.positionCount === 0
        text: "Sin datos de ruta"
    }
    // The body comes and goes as the delegate of a Repeater of one, not a Loader's component:
    // Qt 6.4's Loader cannot make a component that reads this file's ids.
    Repeater {
        model: !page.reportsController.isLoading && page.reportsController.positionCount > 0 ? 1 : 0
        delegate: ReplayRouteView {
            objectName: "routeBody"
            anchors.fill: parent
            reportsController: page.reportsController
            replayController: page.replayController
            baseMapController: page.baseMapController
            // The console's split: the route beside its controls and values.
            split: !page.viewSettings.compactView && page.width >= page.viewSettings.consoleMinWidth
        }
    }
}
