import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmo.Details
import Velmo.Maps
import Velmo.Ui
import Velmo.Reports

// The route screen's body: the map in route mode, the replay panel at the top, the route's
// totals at the top left and the current position's values at the bottom.
Item {
    id: root

    required property ReportsController reportsController
    required property ReplayController replayController
    required property BaseMapController baseMapController

    ReporMapWidget {
        anchors.fill: parent
        baseMapController: root.baseMapController
        reportsController: root.reportsController
        replayController: root.replayController
    }
    ReplayPanelWidget {
        objectName: "replayPanel"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        replayController: root.replayController
    }
    ShadowCard {
        objectName: "routeSummary"
        x: 12
        y: 20
        width: summary.implicitWidth + 24
        height: summary.implicitHeight + 16
        radius: Theme.radius
        elevation: 2
        GridLayout {
            id: summary
            anchors.centerIn: parent
            columns: 2
            columnSpacing: 8
            rowSpacing: 2
            Label { text: "Distancia"; font.bold: true }
            Label { objectName: "routeDistance"; text: root.reportsController.routeDistanceText }
            Label { text: "Duración"; font.bold: true }
            Label { objectName: "routeDuration"; text: root.reportsController.routeDurationText }
            Label { text: "Vel. máxima"; font.bold: true }
            Label { objectName: "routeMaxSpeed"; text: root.reportsController.routeMaxSpeedText }
        }
    }
    PositionPanel {
        objectName: "replayPositionPanel"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        panel: root.replayController.panel
    }
}
