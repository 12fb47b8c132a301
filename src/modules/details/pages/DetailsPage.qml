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

    required property Navigator navigator
    required property DevicesController devicesController

    DetailsSnapshot {
        id: snapshot
        devicesController: page.devicesController
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            ToolButton {
                objectName: "backButton"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: snapshot.title
                font.pixelSize: 20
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
            spacing: 8

            Item { Layout.preferredHeight: 4 }
            Label {
                Layout.leftMargin: 16
                text: "Información del dispositivo"
                font.pixelSize: 16
                font.bold: true
            }
            Repeater {
                objectName: "deviceTiles"
                model: snapshot.deviceInfos
                DetailsInfoTile {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                }
            }

            Item { Layout.preferredHeight: 20 - 8 }
            Label {
                Layout.leftMargin: 16
                text: "Última posición"
                font.pixelSize: 16
                font.bold: true
            }
            Label {
                objectName: "noPositionLabel"
                Layout.leftMargin: 16
                visible: !snapshot.hasPosition
                text: "Sin posición conocida"
            }
            Repeater {
                objectName: "positionTiles"
                model: snapshot.positionInfos
                DetailsInfoTile {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                }
            }
            Item { Layout.preferredHeight: 12 }
        }
    }
}
