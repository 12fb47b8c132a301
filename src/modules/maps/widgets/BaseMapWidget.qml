import QtQuick
import QtPositioning
import Velmo.Map
import Velmo.Maps

// The map view every screen uses: the selected provider's tiles under the layers declared
// inside it (in the given order). Stateless: the provider comes from BaseMapController.
MapView {
    id: root

    // BaseMapController, found in the container by the screen that shows the map.
    required property BaseMapController baseMapController
    // The caller's camera controller (MapCameraController) or null.
    property MapCameraController mapController: null
    // Initial camera; null or undefined: the defaults below.
    property var initialCenter: null
    property var initialZoom: null
    // The signed-in user's `map` attribute, for the provider list (see updateMapsList).
    property var userMap: null
    // The map is ready; emitted before the provider list is updated. Taps on the map (not on
    // a marker) are MapView's tapped(position, coordinate).
    signal ready()

    readonly property var defaultCenter: QtPositioning.coordinate(24.262996, -101.483663)
    readonly property real defaultZoom: 5

    controller: root.mapController
    minimumZoom: 3
    bearing: 0

    Component.onCompleted: root.moveTo(root.initialCenter ? root.initialCenter : root.defaultCenter,
                                       root.initialZoom !== null && root.initialZoom !== undefined
                                       ? root.initialZoom : root.defaultZoom)
    onMapReady: {
        root.ready()
        root.baseMapController.updateMapsList(root.userMap)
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
