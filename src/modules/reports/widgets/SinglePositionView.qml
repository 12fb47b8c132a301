pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Velmo.Maps
import Velmo.Reports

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
    // The body comes and goes as the delegate of a Repeater of one, not a Loader's component:
    // Qt 6.4's Loader cannot make a component that reads this file's ids.
    Repeater {
        model: !root.reportsController.isLoading && root.reportsController.hasPosition ? 1 : 0
        delegate: PositionMapView {
            anchors.fill: parent
            reportsController: root.reportsController
            baseMapController: root.baseMapController
        }
    }
}
