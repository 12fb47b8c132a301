import QtQuick
import QtQuick.Controls
import Velmo.Maps
import Velmo.Reports

// The body component reads this file's ids; Qt 6.4's Loader cannot instantiate a bound
// component, so the file is not `ComponentBehavior: Bound` and qmllint is told the ids are
// meant (the directive below).
// qmllint disable unqualified

// The body of the stop and event screens: a progress indicator while the position request
// runs, then the position on the map with its panel, or "Sin datos del evento".
Item {
    id: root

    required property ReportsController reportsController
    required property BaseMapController baseMapController

    BusyIndicator {
        objectName: "progress"
        anchors.centerIn: parent
        running: root.reportsController.isLoading
        visible: running
    }
    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: !root.reportsController.isLoading && !root.reportsController.hasPosition
        text: "Sin datos del evento"
    }
    Loader {
        anchors.fill: parent
        active: !root.reportsController.isLoading && root.reportsController.hasPosition
        sourceComponent: body
    }
    Component {
        id: body
        PositionMapView {
            reportsController: root.reportsController
            baseMapController: root.baseMapController
        }
    }
}
