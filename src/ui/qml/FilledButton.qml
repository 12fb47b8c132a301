import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// The filled button of every screen: a form's main action, in full colour, with an optional
// icon in front of its text. `fill` is the colour (indigo unless the action warns).
Button {
    id: control

    property string iconName
    property color fill: Material.color(Material.Indigo)

    highlighted: true
    // White text on the fill reads at 4.5:1 at least (a status colour is darkened for it).
    Material.accent: Theme.fillForWhite(control.fill)
    font.pixelSize: Theme.textBody
    font.bold: true
    font.capitalization: Font.MixedCase
    topPadding: Theme.spacing
    bottomPadding: Theme.spacing
    leftPadding: 20
    rightPadding: 20
    contentItem: ButtonLabel {
        icon: control.iconName
        text: control.text
        font: control.font
        color: Theme.onPrimary
    }
}
