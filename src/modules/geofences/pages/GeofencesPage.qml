pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Geofences

// The user's geofences: reloaded each time the screen is built; the add action opens the editor
// for a new one, a card opens it on that geofence.
Page {
    id: page

    required property Navigator navigator
    required property GeofencesControllers geofencesController

    Component.onCompleted: page.geofencesController.reload()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; text: "\u2190"; Accessible.name: "Volver"; onClicked: page.navigator.back() }
            Label { text: "Geocercas"; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
            ToolButton {
                objectName: "addGeofence"
                Accessible.name: "Nueva geocerca"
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
            required property var model
            width: ListView.view.width
            objectName: "geofenceCard"
            icon: "category"
            title: model.name
            subtitle: model.subtitle
            onClicked: {
                page.geofencesController.selectGeofence(model.geofenceId)
                page.navigator.toNamed("/geofence")
            }
            MaterialIcon { name: "chevron_right"; size: 26; color: Material.foreground; ContrastCheck.kind: ContrastCheck.Symbol }
        }
    }
}
