import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtPositioning
import Velmo.Map
import Velmo.Maps
import Velmo.Ui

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
    // The notice of failing tiles offers the map choice; the screen that can show it sets
    // this and answers chooseMapRequested.
    property bool canChooseMap: false
    signal chooseMapRequested()
    // This map's camera is the dispatcher's working view (the home map): BaseMapController
    // keeps it, and a new geofence opens there.
    property bool remembersView: false
    onCameraChanged: if (root.remembersView) root.baseMapController.rememberView(root.center, root.zoom)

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

    // The keyboard is on the map (the arrows pan it, + and − zoom): a ring inside its edge.
    Rectangle {
        objectName: "mapFocusMark"
        anchors.fill: parent
        z: 99
        visible: root.keyboardFocus
        color: "transparent"
        border.width: 3
        border.color: root.Material.theme === Material.Dark ? "#FFD54F" : "#1A47D6"
    }

    TileLayer {
        id: tiles
        objectName: "tileLayer"
        urlTemplate: root.baseMapController.urlTemplate
        options: root.baseMapController.tileOptions
        cacheDirectory: root.baseMapController.cachePath
        subdomains: ["a", "b", "c"]
        maximumNativeZoom: 19
        fadeDuration: 100
    }

    // In the dark scheme, a provider without a dark style has its tiles drawn dimmed, under
    // every layer of the map.
    Rectangle {
        objectName: "tileDim"
        anchors.fill: parent
        visible: root.baseMapController.dimTiles
        color: "black"
        opacity: 0.5
    }

    // The tiles of the view keep failing: say so, over every layer, until a tile loads.
    Rectangle {
        objectName: "tileFailureNotice"
        z: 100
        visible: tiles.failing
        anchors.horizontalCenter: root.horizontalCenter
        anchors.bottom: root.bottom
        anchors.bottomMargin: Theme.spacingLarge
        width: Math.min(noticeRow.implicitWidth + 32, root.width - 32)
        height: noticeRow.implicitHeight + 16
        radius: Theme.radius
        color: Material.dialogColor
        border.width: 1
        border.color: Material.dividerColor
        Row {
            id: noticeRow
            anchors.centerIn: parent
            spacing: Theme.spacingMedium
            MaterialIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "cloud_off"
                size: 22
                color: Theme.readable(Theme.red, Material.theme === Material.Dark)
            }
            Label {
                objectName: "tileFailureText"
                anchors.verticalCenter: parent.verticalCenter
                text: "No se pudieron cargar los mapas de " + root.baseMapController.selectedProviderName
            }
            Button {
                objectName: "chooseMapButton"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.canChooseMap
                flat: true
                text: "Elegir mapa"
                onClicked: root.chooseMapRequested()
            }
        }
    }
}
