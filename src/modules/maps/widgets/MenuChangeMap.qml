import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Maps

// The floating provider and style panel of the home screen. It has no close control: the home
// screen closes it.
Item {
    id: root

    required property BaseMapController baseMapController

    implicitWidth: 260
    implicitHeight: content.implicitHeight + 24
    opacity: 0

    transform: Translate { id: shift; x: 100 }

    ParallelAnimation {
        running: true
        NumberAnimation { target: shift; property: "x"; from: 100; to: 0; duration: 800; easing.type: Easing.OutCubic }
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 800; easing.type: Easing.OutCubic }
    }

    // A light shadow under the card.
    Rectangle {
        anchors.fill: card
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: Theme.radius
        color: Theme.black
        opacity: 0.12
    }

    GlassSurface {
        id: card
        anchors.fill: parent
        border.width: 0

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.spacingMedium
            spacing: 0

            ComboBox {
                id: providers
                objectName: "mapProviderBox"
                Accessible.name: "Proveedor del mapa"
                Layout.fillWidth: true
                model: root.baseMapController.providerNames
                currentIndex: root.baseMapController.currentProviderIndex
                onActivated: index => {
                    const name = model[index]
                    if (name)
                        root.baseMapController.selectMapProviderByName(name)
                }
            }

            Item { Layout.preferredHeight: 8 }

            ComboBox {
                id: styles
                objectName: "mapStyleBox"
                Accessible.name: "Estilo del mapa"
                Layout.fillWidth: true
                visible: root.baseMapController.currentStyleNames.length > 0
                model: root.baseMapController.currentStyleNames
                currentIndex: root.baseMapController.currentStyleIndex
                displayText: currentIndex < 0 ? "Estilo" : currentText
                onActivated: index => root.baseMapController.selectStyleAt(index)
            }
        }
    }
}
