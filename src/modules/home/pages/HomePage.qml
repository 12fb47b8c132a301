import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts

// The signed-in fleet: connection state and the live device list.
Page {
    id: page

    required property QtObject navigator
    required property var routeArguments
    required property QtObject webSocketController
    required property QtObject devicesController

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            Label { text: "Flota"; font.pixelSize: 20; font.weight: Font.Medium }
            Item { Layout.fillWidth: true }
            Rectangle {
                width: 10; height: 10; radius: 5
                color: page.webSocketController.isConnected ? "#4CAF50" : "#FFC107"
            }
            Label {
                objectName: "connectionLabel"
                text: page.webSocketController.isConnected ? "En Linea" : "Conectando..."
            }
            ToolButton {
                text: "Cuenta"
                onClicked: page.navigator.toNamed("/account")
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        TextField {
            Layout.fillWidth: true
            placeholderText: "Buscar dispositivo"
            text: page.devicesController.searchQuery
            onTextChanged: page.devicesController.searchQuery = text
        }
        ListView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.devicesController.filteredDeviceList
            delegate: ItemDelegate {
                required property string name
                required property string statusColor
                required property string status
                required property var speedKnots
                required property var address
                width: ListView.view.width
                contentItem: RowLayout {
                    spacing: 12
                    Rectangle { width: 14; height: 14; radius: 7; color: statusColor }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: name; font.bold: true }
                        Label {
                            text: address !== undefined ? address : status
                            color: Material.color(Material.Grey)
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        text: speedKnots !== undefined ? Math.round(speedKnots * 1.852) + " km/h" : ""
                    }
                }
            }
        }
    }
}
