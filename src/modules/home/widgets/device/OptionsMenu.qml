import QtQuick
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Home

// The selected device's options: its edit form, reports, details, engine commands,
// geofences, and its live trail on the map ("Rastro").
EntrySlide {
    id: root

    required property DevicesController devicesController
    required property HomeUiController homeUiController
    required property HomeMapController homeMapController
    required property Navigator navigator

    fromX: 100
    fade: true
    duration: 800

    ColumnLayout {
        spacing: Theme.spacingMedium
        MenuGlassButton {
            objectName: "optionsEdit"
            Layout.alignment: Qt.AlignRight
            label: "Editar"; icon: "edit_note"
            blockedReason: root.homeUiController.editDeviceReason
            onActivated: root.navigator.toNamed("/device")
        }
        MenuGlassButton {
            objectName: "optionsReports"
            Layout.alignment: Qt.AlignRight
            label: "Reportes"; icon: "report"
            blockedReason: root.homeUiController.reportsReason
            onActivated: root.navigator.toNamed("/reports")
        }
        MenuGlassButton {
            objectName: "optionsDetails"
            Layout.alignment: Qt.AlignRight
            label: "Detalles"; icon: "directions_car"
            onActivated: root.navigator.toNamed("/details")
        }
        MenuGlassButton {
            objectName: "optionsCommands"
            Layout.alignment: Qt.AlignRight
            label: "Bloquear"; icon: "lock"
            blockedReason: root.homeUiController.commandsReason
            onActivated: root.navigator.toNamed("/commands")
        }
        MenuGlassButton {
            objectName: "optionsGeofences"
            Layout.alignment: Qt.AlignRight
            label: "Geocercas"; icon: "golf_course"
            onActivated: root.navigator.toNamed("/device/geofence")
        }
        MenuGlassButton {
            objectName: "optionsFollow"
            Layout.alignment: Qt.AlignRight
            label: root.homeMapController.following ? "Dejar de seguir" : "Seguir"
            icon: root.homeMapController.following ? "location_disabled" : "my_location"
            onActivated: root.homeMapController.toggleFollow()
        }
        MenuGlassButton {
            objectName: "optionsTrail"
            Layout.alignment: Qt.AlignRight
            label: "Rastro"
            icon: root.homeMapController.trailEnabled ? "timeline" : "visibility_off"
            onActivated: root.homeMapController.toggleTrail()
        }
        MenuGlassButton {
            objectName: "optionsClose"
            Layout.alignment: Qt.AlignRight
            label: "Cerrar"; icon: "close"
            onActivated: {
                root.devicesController.unselectDevice()
                root.homeUiController.deviceOptionsMenu = false
            }
        }
    }
}
