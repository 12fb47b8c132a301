pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import Velmo.Map
import Velmo.Devices
import Velmo.Maps
import Velmo.Ui
import Velmo.Home

// The home map: the chosen provider's tiles, the user's location, the geofences while the
// switch is on, the selected device's trail while "Rastro" is on, and the devices as markers
// and clusters with their event pop-ups.
BaseMapWidget {
    id: map

    required property HomeMapController homeMapController
    required property DevicesController devicesController
    required property HomeUiController homeUiController

    mapController: map.homeMapController.mapController
    onReady: map.homeMapController.initAnimatedMapController()
    onTapped: map.homeMapController.onMapTap()
    canChooseMap: true
    remembersView: true
    onChooseMapRequested: map.homeUiController.changeStatusChangeMapMenu(true)

    // 1. The user's location.
    MapPointItem {
        objectName: "userLocation"
        z: 1
        visible: map.homeMapController.hasUserLocation
        width: 50
        height: 50
        coordinate: map.homeMapController.userLocation
        Rectangle {
            anchors.centerIn: parent
            width: 20
            height: 20
            radius: 10
            color: Theme.blue
            border.color: Theme.onPrimary
            border.width: 2
        }
    }

    // 2. The geofences, while the switch is on.
    Repeater {
        objectName: "geofenceLayer"
        model: map.homeUiController.showGeofences ? map.homeMapController.geofenceShapes : []
        delegate: MapPolygon {
            required property geofenceShape modelData
            z: 2
            path: modelData.path
            color: Qt.rgba(Material.primary.r, Material.primary.g, Material.primary.b, 0.3)
            borderColor: Theme.indigo
            borderWidth: 2
            label: modelData.name
            labelColor: "black"
            labelFont.bold: true
            labelFont.pixelSize: Theme.textBodySmall
        }
    }
    Repeater {
        objectName: "geofenceLineLayer"
        model: map.homeUiController.showGeofences ? map.homeMapController.geofenceLines : []
        delegate: MapPolyline {
            required property geofenceShape modelData
            z: 2
            path: modelData.path
            color: Theme.indigo
            strokeWidth: 4
        }
    }

    // 2b. The selected device's live trail ("Rastro"), one line per band, fading with age.
    Repeater {
        objectName: "trailLayer"
        model: map.homeMapController.trail
        delegate: MapPolyline {
            required path
            required property double trailOpacity
            z: 2.5
            opacity: trailOpacity
            color: Theme.blue
            strokeWidth: 4
        }
    }

    // 3. The devices.
    MarkerLayer {
        objectName: "deviceLayer"
        z: 3
        model: map.homeMapController.markers
        // The count bar's filter hides the markers of the devices it leaves out.
        shownRole: "shown"
        markerWidth: Theme.markerSize
        markerHeight: Theme.markerSize
        glide: map.homeMapController.markerGlide
        popupController: map.homeMapController.popupController
        // The layer hands each marker its row: the key, and the roles of the same names as
        // the widget's properties.
        delegate: DeviceMarkerWidget {
            id: marker
            required property double markerKey
            required name
            required categoryImage
            required course
            onTapped: map.homeMapController.onMarkerTap(marker.markerKey)
        }
        clusterDelegate: ClusterIconWidget {
            id: clusterIcon
            required property MapCluster cluster
            count: clusterIcon.cluster.count
            showChip: clusterIcon.cluster.containsWatched
            chipText: map.devicesController.selectedDeviceName
            onTapped: clusterIcon.cluster.activate()
            // The layer hands the cluster over once creation has begun, when a grouped
            // property (`cluster.watchedKey: ...`) would already have met a null object; a
            // Binding follows the cluster instead.
            Binding {
                target: clusterIcon.cluster
                property: "watchedKey"
                value: map.devicesController.hasSelection
                       ? map.devicesController.selectedDeviceId : undefined
            }
        }
        popupDelegate: EventPopupCard {
            id: popup
            required property double markerKey
            card: cardSource.card
            EventCardSource {
                id: cardSource
                devicesController: map.devicesController
                deviceId: popup.markerKey
            }
        }
    }
}
