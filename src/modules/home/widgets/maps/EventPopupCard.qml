import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui
import Velmo.Home

// The card shown above a device's marker when an event arrives: device, event type,
// description and time (an EventCardSource keeps them current).
Item {
    id: root

    property eventCard card

    width: 200
    height: box.height

    GlassSurface {
        id: box
        width: 200
        height: lines.implicitHeight + 16
        radius: 8
        opacity: 0
        transform: Translate { id: shift; y: 100 }

        Column {
            id: lines
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 2
            Text {
                objectName: "popupTitle"
                ContrastCheck.kind: ContrastCheck.Text
                width: parent.width
                text: root.card.title
                font.bold: true
                elide: Text.ElideRight
                color: Material.foreground
            }
            Text { objectName: "popupType"; width: parent.width; wrapMode: Text.Wrap; text: root.card.type; color: Material.foreground }
            Text { objectName: "popupDescription"; width: parent.width; wrapMode: Text.Wrap; text: root.card.description; color: Material.foreground }
            Text { objectName: "popupTime"; width: parent.width; text: root.card.time; color: Material.foreground }
        }

        ParallelAnimation {
            running: true
            NumberAnimation { target: box; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
            NumberAnimation { target: shift; property: "y"; from: 100; to: 0; duration: 500; easing.type: Easing.OutCubic }
        }
    }
}
