import QtQuick
import Velmo.Details
import Velmo.Maps
import Velmo.Reports

// One report position: the map in single-position mode with the position's values on top.
Item {
    id: root

    required property ReportsController reportsController
    required property BaseMapController baseMapController

    ReporMapWidget {
        anchors.fill: parent
        baseMapController: root.baseMapController
        position: root.reportsController.positionCoordinate
    }
    PositionPanel {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        panel: root.reportsController.positionPanel
    }
}
