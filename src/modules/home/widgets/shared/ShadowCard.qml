import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A rounded box with the Material drop shadow of its elevation.
Rectangle {
    id: card

    property int elevation: 2

    color: Material.dialogColor
    layer.enabled: elevation > 0
    layer.effect: ElevationEffect { elevation: card.elevation }
}
