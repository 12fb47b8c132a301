pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Geofences

// The user's geofences: reloaded each time the screen is built; the add action opens the editor
// for a new one, a card opens it on that geofence.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Geocercas"

    required property Navigator navigator
    required property GeofencesControllers geofencesController
    required property DevicesController devicesController

    Component.onCompleted: page.geofencesController.reload()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: backButton
                objectName: "backButton"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                Accessible.name: "Volver"
                onClicked: page.navigator.back()
                FocusRing { shown: backButton.visualFocus }
            }
            Label { text: "Geocercas"; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
            ToolButton {
                id: addButton
                objectName: "addGeofence"
                Accessible.name: "Nueva geocerca"
                FocusRing { shown: addButton.visualFocus }
                focusPolicy: addCover.blocked ? Qt.NoFocus : Qt.StrongFocus
                contentItem: MaterialIcon {
                    name: "add"; size: 26; color: Theme.onPrimary
                    opacity: addCover.blocked ? addCover.blockedOpacity : 1
                }
                BlockedCover {
                    id: addCover
                    reason: page.geofencesController.editReason
                    name: "Nueva geocerca"
                }
                onClicked: {
                    page.geofencesController.selectGeofence(-1)
                    page.navigator.toNamed("/geofence")
                }
            }
        }
    }

    BusyIndicator {
        objectName: "geofencesLoading"
        anchors.centerIn: parent
        running: page.geofencesController.isLoading
        visible: running
    }

    Label {
        objectName: "noGeofences"
        anchors.centerIn: parent
        visible: !page.geofencesController.isLoading && page.geofencesController.list.count === 0
        text: "No hay Geocercas"
        font.pixelSize: Theme.textBody
        ContrastCheck.kind: ContrastCheck.Text
    }

    ListView {
        objectName: "geofenceList"
        // A reading width on wide windows, as the rule list has.
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.margins: Theme.spacingMedium
        width: Math.min(parent.width - 24, 760)
        visible: !page.geofencesController.isLoading
        spacing: Theme.spacingSmall
        clip: true
        model: page.geofencesController.list
        delegate: ListRow {
            id: card
            required property var model
            width: ListView.view.width
            objectName: "geofenceCard"
            icon: "category"
            title: model.name
            subtitle: model.subtitle
            // "En la geocerca": the units whose latest position is inside it.
            detail: model.unitsInsideText
            onClicked: {
                page.geofencesController.selectGeofence(model.geofenceId)
                page.navigator.toNamed("/geofence")
            }
            RowLayout {
                spacing: Theme.spacingTiny
                Button {
                    id: showUnits
                    objectName: "showUnitsInside"
                    visible: card.model.unitsInside > 0
                    flat: true
                    text: card.model.unitsInside === 1 ? "Ver 1 unidad" : "Ver " + card.model.unitsInside + " unidades"
                    font.capitalization: Font.MixedCase
                    Accessible.name: "Ver en la flota las unidades en la geocerca " + card.model.name
                    // The fleet shows only the units inside it, back on the home screen.
                    onClicked: {
                        page.devicesController.fleetTree.showGeofenceUnits(card.model.geofenceId, card.model.name)
                        page.navigator.back()
                    }
                    FocusRing { shown: showUnits.visualFocus }
                }
                MaterialIcon { name: "chevron_right"; size: 26; color: Material.foreground; ContrastCheck.kind: ContrastCheck.Symbol }
            }
        }
    }
}
