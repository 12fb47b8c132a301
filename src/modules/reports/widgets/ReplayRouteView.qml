import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Details
import Velmo.Maps
import Velmo.Ui
import Velmo.Reports

// The route screen's body: the map in route mode, the replay panel, the route's totals and the
// current position's values. Split (the console's arrangement): the map at the left and the
// rest in a column docked at the right, so nothing covers the route. Otherwise the replay
// panel floats at the top, the totals at the top left and the values at the bottom.
Item {
    id: root

    required property ReportsController reportsController
    required property ReplayController replayController
    required property BaseMapController baseMapController
    property bool split: false

    ReporMapWidget {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: root.split ? dock.left : parent.right
        baseMapController: root.baseMapController
        reportsController: root.reportsController
        replayController: root.replayController
    }

    // The column at the right of the split screen: the replay panel, the totals, the values.
    Pane {
        id: dock
        objectName: "replayDock"
        visible: root.split
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.split ? 360 : 0
        padding: 0
        Material.elevation: 2
    }

    ReplayPanelWidget {
        id: replayPanel
        objectName: "replayPanel"
        anchors.top: parent.top
        anchors.topMargin: root.split ? Theme.spacingMedium : 20
        anchors.horizontalCenter: root.split ? dock.horizontalCenter : parent.horizontalCenter
        width: root.split ? 328 : 280
        replayController: root.replayController
    }
    ShadowCard {
        id: routeSummary
        objectName: "routeSummary"
        x: root.split ? dock.x + Theme.spacing : 12
        y: root.split ? replayPanel.y + replayPanel.height + Theme.spacingMedium : 20
        width: root.split ? 328 : summary.implicitWidth + 24
        height: summary.implicitHeight + 16
        radius: Theme.radius
        elevation: root.split ? 0 : 2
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
        docked: root.split
        x: root.split ? dock.x : (root.width - width) / 2
        y: root.split ? routeSummary.y + routeSummary.height + Theme.spacingSmall : root.height - height
        width: root.split ? dock.width : Window.width * 0.9
        height: root.split ? root.height - y : Window.height * 0.34
        panel: root.replayController.panel
    }
}
