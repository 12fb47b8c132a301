pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl

// A rounded box with the Material drop shadow of its elevation.
Rectangle {
    id: card

    property int elevation: 2

    color: Material.dialogColor
    // The software renderer has no shader effects: the box is drawn without a shadow there.
    layer.enabled: elevation > 0 && GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: shadow

    Component {
        id: shadow
        ElevationEffect { elevation: card.elevation }
    }
}
