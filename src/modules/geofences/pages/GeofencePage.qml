import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Map
import Velmo.Maps
import Velmo.Ui
import Velmo.Geofences

// The geofence editor: the area on the map over the editor's handles (a polygon: taps append a
// point, handles move, insert and remove; a circle: a tap puts the centre, handles move it and
// change the radius; a corridor: its line, fixed), the shape choice of a new geofence, the name
// and description below, and the save button. The state (area, fields, save) is
// GeofencePageState's.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: state.title

    required property Navigator navigator
    required property GeofencesControllers geofencesController
    required property GeofencesMapController geofencesMapController
    required property BaseMapController baseMapController
    required property ToastService toastService
    required property ViewSettings viewSettings

    // The console's split: the form docked at the right of the map instead of below over it.
    readonly property bool split: !page.viewSettings.compactView
                                  && page.width >= page.viewSettings.consoleMinWidth

    GeofencePageState {
        id: state
        objectName: "geofencePageState"
        store: page.geofencesController
        mapController: page.geofencesMapController
        baseMap: page.baseMapController
        navigator: page.navigator
        toasts: page.toastService
    }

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
            Label {
                objectName: "editorTitle"
                text: state.title
                font.pixelSize: Theme.textTitle
                ContrastCheck.kind: ContrastCheck.Text
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }

    BaseMapWidget {
        id: map
        objectName: "geofenceMap"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: page.split ? panel.left : parent.right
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

        MapPolygon {
            objectName: "geofenceCircle"
            z: 1
            visible: state.showCircle
            path: state.circleEditor.ring
            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.3)
            borderColor: Theme.blue
            borderWidth: 3
        }

        MapPolyline {
            objectName: "geofenceLine"
            z: 1
            visible: state.linePath.length > 1
            path: state.linePath
            color: Theme.blue
            strokeWidth: 4
        }

        PolygonEditorLayer {
            objectName: "geofenceHandles"
            z: 2
            editor: state.editable && !state.circle ? state.polyEditor : null
        }

        CircleEditorLayer {
            objectName: "circleHandles"
            z: 2
            editor: state.editable && state.circle ? state.circleEditor : null
        }
    }

    // How to draw a new geofence, over the top of the map until it is drawn.
    GlassSurface {
        objectName: "drawHint"
        visible: state.drawHint !== ""
        anchors.top: parent.top
        anchors.topMargin: Theme.spacing
        anchors.horizontalCenter: map.horizontalCenter
        width: Math.min(map.width - 2 * Theme.spacing, hintRow.implicitWidth + 2 * Theme.spacing)
        height: hintRow.implicitHeight + 2 * Theme.spacingMedium
        RowLayout {
            id: hintRow
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing
            anchors.rightMargin: Theme.spacing
            spacing: Theme.spacingMedium
            MaterialIcon {
                ContrastCheck.kind: ContrastCheck.Symbol
                name: "touch_app"
                size: 22
                color: Material.accentColor
            }
            Label {
                objectName: "drawHintText"
                Layout.fillWidth: true
                Layout.maximumWidth: 560
                text: state.drawHint
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textBodySmall
                ContrastCheck.kind: ContrastCheck.Text
            }
        }
    }

    // An area of another shape is shown as such, not as an empty drawing that would replace it.
    Pane {
        objectName: "notEditable"
        visible: !state.canSave
        anchors.centerIn: map
        width: Math.min(page.width - 48, 420)
        Material.elevation: 6
        padding: 20
        RowLayout {
            width: parent.width
            spacing: Theme.spacingMedium
            MaterialIcon { name: "info"; size: 28; color: Theme.readable(Theme.orange, Material.theme === Material.Dark); ContrastCheck.kind: ContrastCheck.Symbol }
            Label {
                Layout.fillWidth: true
                text: state.notEditableText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
            }
        }
    }

    // Fits of the polygon keep clear of the form over the map.
    Binding {
        target: page.geofencesMapController
        property: "coveredBottom"
        value: page.split ? 0 : panel.height
        when: page.geofencesMapController !== null
    }

    ShadowCard {
        id: panel
        objectName: "geofencePanel"
        // Split: a column of the page's height at the right. Otherwise a sheet at the bottom,
        // over the map.
        anchors.left: page.split ? undefined : parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: page.split ? parent.top : undefined
        width: page.split ? 360 : undefined
        height: page.split ? undefined : Math.min(form.implicitHeight + 48, page.height * 0.6)
        elevation: page.split ? 2 : 8
        radius: page.split ? 0 : 20
        color: Material.dialogColor
        // Only the top corners are rounded.
        Rectangle {
            visible: !page.split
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
                // At most a form's width, centred, however wide the window.
                width: Math.min(parent.width, Theme.formWidth)
                x: (parent.width - width) / 2
                spacing: Theme.spacingMedium
                // The shape of a new geofence, outlined as the fields are.
                Rectangle {
                    objectName: "shapeChoice"
                    visible: state.canChooseShape
                    Layout.fillWidth: true
                    implicitHeight: 56
                    radius: Theme.radius
                    color: "transparent"
                    border.width: polygonChoice.activeFocus || circleChoice.activeFocus ? 2 : 1
                    border.color: polygonChoice.activeFocus || circleChoice.activeFocus
                                  ? Material.accentColor : Material.hintTextColor
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: Theme.spacingTiny
                        spacing: Theme.spacingTiny
                        Button {
                            id: polygonChoice
                            objectName: "polygonChoice"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            // The chosen shape is filled, the other one flat.
                            flat: state.circle
                            highlighted: !state.circle
                            // The filled buttons' indigo in both schemes: white text on it reads.
                            Material.accent: Material.color(Material.Indigo)
                            text: "Polígono"
                            font.pixelSize: Theme.textBody
                            font.capitalization: Font.MixedCase
                            onClicked: state.circle = false
                        }
                        Button {
                            id: circleChoice
                            objectName: "circleChoice"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            flat: !state.circle
                            highlighted: state.circle
                            Material.accent: Material.color(Material.Indigo)
                            text: "Círculo"
                            font.pixelSize: Theme.textBody
                            font.capitalization: Font.MixedCase
                            onClicked: state.circle = true
                        }
                    }
                }
                Label {
                    objectName: "radiusText"
                    visible: state.circle
                    Layout.fillWidth: true
                    text: state.radiusText
                    font.pixelSize: Theme.textBody
                    ContrastCheck.kind: ContrastCheck.Text
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "lineNotice"
                    visible: state.linePath.length > 1
                    Layout.fillWidth: true
                    text: state.notEditableText
                    font.pixelSize: Theme.textBody
                    ContrastCheck.kind: ContrastCheck.Text
                    wrapMode: Text.Wrap
                }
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
                    enabled: state.canSave
                    blockedReason: page.geofencesController.editReason
                    iconName: "save"
                    onClicked: state.save()
                }
            }
        }
    }
}
