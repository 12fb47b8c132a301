import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Map
import Velmo.Maps
import Velmo.Ui
import Velmo.Geofences

// The geofence editor: the polygon on the map over the editor's handles (taps append a point,
// handles move, insert and remove), the name and description below, and the save button. The
// state (points, fields, save) is GeofencePageState's.
Page {
    id: page

    required property Navigator navigator
    required property GeofencesControllers geofencesController
    required property GeofencesMapController geofencesMapController
    required property BaseMapController baseMapController
    required property ToastService toastService

    GeofencePageState {
        id: state
        objectName: "geofencePageState"
        store: page.geofencesController
        mapController: page.geofencesMapController
        navigator: page.navigator
        toasts: page.toastService
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; text: "\u2190"; onClicked: page.navigator.back() }
            Label {
                objectName: "editorTitle"
                text: state.title
                font.pixelSize: Theme.textTitle
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    BaseMapWidget {
        id: map
        objectName: "geofenceMap"
        anchors.fill: parent
        baseMapController: page.baseMapController
        // The camera of this opening (none once the controller was disposed).
        mapController: page.geofencesMapController ? page.geofencesMapController.mapController
                                                   : null
        onReady: state.onMapReady()
        onTapped: (position, coordinate) => state.onTap(coordinate)

        MapPolygon {
            objectName: "geofencePolygon"
            z: 1
            visible: state.showPolygon
            path: state.polyEditor.points
            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.3)
            borderColor: Theme.blue
            borderWidth: 3
        }

        PolygonEditorLayer {
            objectName: "geofenceHandles"
            z: 2
            editor: state.editable ? state.polyEditor : null
        }
    }

    // An area of another shape is shown as such, not as an empty drawing that would replace it.
    Pane {
        objectName: "notEditable"
        visible: !state.editable
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 420)
        Material.elevation: 6
        padding: 20
        RowLayout {
            width: parent.width
            spacing: Theme.spacingMedium
            MaterialIcon { name: "info"; size: 28; color: Theme.orange }
            Label {
                Layout.fillWidth: true
                text: state.notEditableText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textBody
            }
        }
    }

    // Fits of the polygon keep clear of the form over the map.
    Binding {
        target: page.geofencesMapController
        property: "coveredBottom"
        value: panel.height
        when: page.geofencesMapController !== null
    }

    ShadowCard {
        id: panel
        objectName: "geofencePanel"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(form.implicitHeight + 48, page.height * 0.6)
        elevation: 8
        radius: 20
        color: Material.dialogColor
        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }

        Flickable {
            anchors.fill: parent
            anchors.margins: 20
            contentHeight: form.implicitHeight + form.y
            clip: true

            ColumnLayout {
                id: form
                // Room above the first field for its label, which floats onto the border.
                y: 8
                width: parent.width
                spacing: Theme.spacingMedium
                OutlinedField {
                    objectName: "nameField"
                    Layout.fillWidth: true
                    label: "Nombre"
                    icon: "edit"
                    surfaceColor: panel.color
                    text: state.name
                    onTextChanged: state.name = text
                }
                OutlinedField {
                    objectName: "descriptionField"
                    Layout.fillWidth: true
                    label: "Descripción"
                    icon: "description"
                    surfaceColor: panel.color
                    text: state.description
                    onTextChanged: state.description = text
                }
                FilledButton {
                    id: saveButton
                    objectName: "saveGeofence"
                    Layout.fillWidth: true
                    text: "Guardar Geocerca"
                    enabled: state.editable
                    iconName: "save"
                    onClicked: state.save()
                }
            }
        }
    }
}
