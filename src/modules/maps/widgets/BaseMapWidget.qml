import QtQuick
import QtPositioning
import Velmo.Map

// The map view every screen uses: the selected provider's tiles under the layers declared
// inside it (in the given order). Stateless: the provider comes from BaseMapController.
MapView {
    id: root

    // BaseMapController, found in the container by the screen that shows the map.
    required property var baseMapController
    // The caller's camera controller (MapCameraController) or null.
    property var mapController: null
    // Initial camera; null or undefined: the defaults below.
    property var initialCenter: null
    property var initialZoom: null
    // The signed-in user's `map` attribute, for the provider list (see updateMapsList).
    property var userMap: null
    // Runs when the map is ready, before the provider list is updated.
    property var mapReadyAction: null
    // Runs on a tap on the map (not on a marker): function(position, coordinate).
    property var tapAction: null

    readonly property var defaultCenter: QtPositioning.coordinate(24.262996, -101.483663)
    readonly property real defaultZoom: 5

    controller: root.mapController
    minimumZoom: 3
    bearing: 0

    Component.onCompleted: root.moveTo(root.initialCenter ? root.initialCenter : root.defaultCenter,
                                       root.initialZoom !== null && root.initialZoom !== undefined
                                       ? root.initialZoom : root.defaultZoom)
    onMapReady: {
        if (root.mapReadyAction)
            root.mapReadyAction()
        root.baseMapController.updateMapsList(root.userMap)
    }
    onTapped: (position, coordinate) => {
        if (root.tapAction)
            root.tapAction(position, coordinate)
    }

    TileLayer {
        urlTemplate: root.baseMapController.urlTemplate
        options: root.baseMapController.tileOptions
        cacheDirectory: root.baseMapController.cachePath
        subdomains: ["a", "b", "c"]
        maximumNativeZoom: 19
        fadeDuration: 100
    }
}
