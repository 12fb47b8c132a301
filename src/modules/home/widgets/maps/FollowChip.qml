import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Home

// On the map while a unit is followed: "Siguiendo a Grúa 01", and the button that stops it.
GlassSurface {
    id: chip

    required property HomeMapController homeMapController

    visible: chip.homeMapController.following
    implicitWidth: row.implicitWidth + Theme.spacingMedium
    implicitHeight: 40
    radius: 20
    border.width: 2
    border.color: Theme.blue
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.homeMapController.followText

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        x: Theme.spacingMedium
        spacing: Theme.spacingSmall
        MaterialIcon { name: "my_location"; size: 20; color: Theme.blue }
        Label {
            objectName: "followText"
            text: chip.homeMapController.followText
            font.pixelSize: Theme.textBodySmall
            font.weight: Font.DemiBold
        }
        IconButton {
            objectName: "stopFollowing"
            implicitWidth: 36
            implicitHeight: 36
            iconName: "close"
            iconSize: 18
            label: "Dejar de seguir"
            onClicked: chip.homeMapController.stopFollowing()
        }
    }
}
