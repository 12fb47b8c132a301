import QtQuick
import QtPositioning
import Velmo.Map
import Velmo.Maps
import Velmo.Ui
import Velmo.Reports

// The report map. Route mode (a ReportsController and a ReplayController given): the route as
// a blue 4 px line and a red 40 px arrow on the replay's position, turned by its course;
// centred on the first position at zoom 13; the camera moves only while `follow` is on.
// Single-position mode (`position` given): a red pin on it, centred at zoom 15.
BaseMapWidget {
    id: root

    property ReportsController reportsController: null
    property ReplayController replayController: null
    // Single-position mode: the coordinate to mark.
    property var position: null

    readonly property bool routeMode: root.replayController !== null && root.reportsController !== null

    objectName: "reportMap"
    initialCenter: root.routeMode ? root.replayController.currentLatLng : root.position
    initialZoom: root.routeMode ? 13 : 15

    Binding {
        target: root.reportsController ? root.reportsController.routeLine : null
        property: "zoom"
        value: root.zoom
        when: root.routeMode
    }

    Connections {
        target: root.replayController
        enabled: root.routeMode
        function onCurrentIndexChanged() {
            if (root.replayController.follow) root.center = root.replayController.currentLatLng
        }
        function onFollowChanged() {
            if (root.replayController.follow) root.center = root.replayController.currentLatLng
        }
    }

    MapPolyline {
        objectName: "routeLine"
        visible: root.routeMode
        path: root.routeMode ? root.reportsController.routeLine.path : []
        color: "blue"
        strokeWidth: 4
    }

    MapPointItem {
        objectName: "replayArrow"
        visible: root.routeMode
        width: 40
        height: 40
        coordinate: root.routeMode ? root.replayController.currentLatLng : QtPositioning.coordinate()
        rotation: root.routeMode ? root.replayController.currentCourseDegrees : 0
        MaterialIcon { anchors.centerIn: parent; name: "navigation"; size: 40; color: "red"; ContrastCheck.kind: ContrastCheck.Symbol }
    }

    MapPointItem {
        objectName: "positionPin"
        visible: !root.routeMode && root.position !== null
        width: 40
        height: 40
        coordinate: root.position !== null ? root.position : QtPositioning.coordinate()
        MaterialIcon { anchors.centerIn: parent; name: "location_on"; size: 40; color: "red"; ContrastCheck.kind: ContrastCheck.Symbol }
    }
}
