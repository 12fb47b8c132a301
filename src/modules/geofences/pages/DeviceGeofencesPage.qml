pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Geofences

// The selected device's geofence links: every geofence of the user with a check box that shows
// the link as the server confirmed it. Ticking links, unticking unlinks; the box changes only
// once the server answered.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Geocercas del dispositivo"

    required property Navigator navigator
    required property DevicesController devicesController
    required property GeofencesControllers geofencesController

    Component.onCompleted: page.geofencesController.reloadDeviceGeofences()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label { text: "Geocercas ligadas"; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
        }
    }

    BusyIndicator {
        objectName: "linksLoading"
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
        objectName: "linkList"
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
            objectName: "linkCard"
            icon: "category"
            title: model.name
            subtitle: model.subtitle
            CheckBox {
                objectName: "linkBox"
                // Clicks ask the server; the box shows only what it confirmed, and takes no
                // click while its request waits.
                checkable: false
                checked: card.model.linked
                enabled: !card.model.busy
                focusPolicy: linkCover.blocked ? Qt.NoFocus : Qt.StrongFocus
                Accessible.name: card.model.name
                opacity: linkCover.blocked ? linkCover.blockedOpacity : 1
                onClicked: page.geofencesController.setLinked(card.model.geofenceId,
                                                              !card.model.linked)
                BlockedCover {
                    id: linkCover
                    reason: page.geofencesController.editReason
                    name: card.model.name
                    radius: 4
                }
                BusyIndicator {
                    objectName: "linkBusy"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: card.model.busy
                    visible: running
                }
            }
        }
    }
}
