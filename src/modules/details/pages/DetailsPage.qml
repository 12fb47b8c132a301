import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Devices
import Velmo.Ui
import Velmo.Details

// The selected device and its latest position as they were when the screen opened.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: snapshot.title

    required property Navigator navigator
    required property DevicesController devicesController

    DetailsSnapshot {
        id: snapshot
        devicesController: page.devicesController
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: Theme.spacingTiny
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                Accessible.onPressAction: page.navigator.back()
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: snapshot.title
                font.pixelSize: Theme.textTitle
                ContrastCheck.kind: ContrastCheck.Text
                font.weight: Font.Medium
                elide: Text.ElideRight
            }
        }
    }

    Label {
        objectName: "emptyLabel"
        anchors.centerIn: parent
        visible: !snapshot.hasDevice
        text: "No hay dispositivo seleccionado"
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        visible: snapshot.hasDevice
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: Theme.spacingSmall

            Item { Layout.preferredHeight: 4 }
            Label {
                Layout.leftMargin: Theme.spacing
                text: "Información del dispositivo"
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            Repeater {
                objectName: "deviceTiles"
                model: snapshot.deviceInfos
                DetailsInfoTile {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingMedium
                    Layout.rightMargin: Theme.spacingMedium
                }
            }

            Item { Layout.preferredHeight: 20 - 8 }
            Label {
                Layout.leftMargin: Theme.spacing
                text: "Última posición"
                font.pixelSize: Theme.textBody
                ContrastCheck.kind: ContrastCheck.Text
                font.bold: true
            }
            Label {
                objectName: "noPositionLabel"
                Layout.leftMargin: Theme.spacing
                visible: !snapshot.hasPosition
                text: "Sin posición conocida"
            }
            Repeater {
                objectName: "positionTiles"
                model: snapshot.positionInfos
                DetailsInfoTile {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacingMedium
                    Layout.rightMargin: Theme.spacingMedium
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
